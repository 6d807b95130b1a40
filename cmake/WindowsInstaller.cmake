# The Windows installer: build-windows/harbor-lights-<version>-x64.msi, made by
# wixl (Debian's wixl package) from packaging/harbor-lights.wxs around the
# .scr just built, as part of the default build.
find_program(HL_WIXL wixl)
find_program(HL_MSIBUILD msibuild)
if(NOT HL_WIXL OR NOT HL_MSIBUILD)
  message(FATAL_ERROR "wixl and msibuild are not installed (the wixl and msitools packages; scripts/install-deps.sh)")
endif()

# Fixed for good: Windows Installer knows every version of harbor-lights by it.
set(HL_MSI_UPGRADE_CODE "{4C1B6F0A-6E39-4B0E-9D55-2F3A7C6A8E11}")
# The components keep their codes across versions (the same file, the same
# value); the product's code is new with each version, made from it, so a
# rebuild of one version gives the same package.
set(HL_MSI_NAMESPACE 6f1e5a52-0c2b-4d8e-a4a1-3c7d9b2e6f40)
string(UUID HL_MSI_PROGRAM_COMPONENT NAMESPACE ${HL_MSI_NAMESPACE} NAME "component harbor-lights.scr" TYPE SHA1 UPPER)
string(UUID HL_MSI_SAVER_CHOICE_COMPONENT NAMESPACE ${HL_MSI_NAMESPACE} NAME "component SCRNSAVE.EXE" TYPE SHA1 UPPER)

# hl_windows_msi(<target> <version> [ALL])
# Builds harbor-lights-<version>-x64.msi in the calling folder's build folder
# for the .scr of this build, labelled <version> (the tests make an older one
# of their own); the file's path goes into HL_MSI_<target>.
function(hl_windows_msi target version)
  cmake_parse_arguments(M "ALL" "" "" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/harbor-lights-${version}-x64.msi)
  string(UUID product_code NAMESPACE ${HL_MSI_NAMESPACE} NAME "product ${version}" TYPE SHA1 UPPER)
  set(source ${PROJECT_SOURCE_DIR}/packaging/harbor-lights.wxs)
  set(icon ${CMAKE_BINARY_DIR}/platform/harbor-lights.ico)
  # NOTE: wixl finds no file named by an absolute path; the package is put
  # together in a folder of its own, from names relative to it.
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/msi-${version})
  file(MAKE_DIRECTORY ${stage})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:harbor-lights> ${icon} ${source} ${stage}
    COMMAND ${HL_WIXL} -a x64 -o ${output}
            -D Version=${version} -D "ProductCode={${product_code}}" -D "UpgradeCode=${HL_MSI_UPGRADE_CODE}"
            -D "ProgramComponent={${HL_MSI_PROGRAM_COMPONENT}}"
            -D "SaverChoiceComponent={${HL_MSI_SAVER_CHOICE_COMPONENT}}"
            -D ScrFile=harbor-lights.scr -D IconFile=harbor-lights.ico harbor-lights.wxs
    # What wixl cannot say: the saver choice is installed only when asked
    # for (SETASSAVER=1) and stays when the package goes (permanent, 16, on
    # wixl's 64-bit registry key path, 256 + 4).
    COMMAND ${HL_MSIBUILD} ${output} -q
            "UPDATE `Component` SET `Attributes` = 276, `Condition` = 'SETASSAVER = \"1\"' WHERE `Component` = 'SaverChoice'"
    WORKING_DIRECTORY ${stage}
    DEPENDS ${source} harbor-lights $<TARGET_FILE:harbor-lights> hl_windows_icon ${icon}
    COMMENT "Building the installer harbor-lights-${version}-x64.msi"
    VERBATIM)
  if(M_ALL)
    add_custom_target(${target} ALL DEPENDS ${output})
  else()
    add_custom_target(${target} DEPENDS ${output})
  endif()
  set(HL_MSI_${target} ${output} PARENT_SCOPE)
endfunction()

hl_windows_msi(harbor-lights-msi ${PROJECT_VERSION} ALL)
