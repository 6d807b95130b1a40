// The whole-word match of extension lists, which the renderer (GL_EXTENSIONS
// and the hidden list) and the headless backend (EGL_EXTENSIONS) share.
#include "renderer/gl_extensions.h"

#include <gtest/gtest.h>

#include "platform/extension_list.h"

namespace hl {
namespace {

TEST(ExtensionList, ANameMatchesOnlyAsAWholeWord) {
  const struct {
    const char* list;
    const char* name;
    bool listed;
  } cases[] = {
      {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
      {"GL_ARB_multitexture GL_EXT_bgra", "GL_ARB_multitexture", true},  // first
      {"GL_EXT_bgra GL_ARB_multitexture", "GL_ARB_multitexture", true},  // last
      {"GL_EXT_bgra GL_ARB_multitexture GL_EXT_abgr", "GL_ARB_multitexture", true},
      {"GL_EXT_bgra GL_ARB_multitexture ", "GL_ARB_multitexture", true},  // drivers end with a space
      {"GL_ARB_multitexture_x", "GL_ARB_multitexture", false},            // a prefix of a longer name
      {"XGL_ARB_multitexture", "GL_ARB_multitexture", false},             // a suffix of a longer name
      {"GL_ARB_texture_env_combine_x GL_ARB_texture_env", "GL_ARB_texture_env", true},  // after a partial hit
      {"EGL_aaa EGL_aa", "EGL_aa", true},  // the partial hit overlaps the word
      {"GL_EXT_bgra  GL_EXT_abgr", "GL_EXT_abgr", true},
      {"GL_EXT_bgra", "GL_EXT_bgr", false},
      {"", "GL_EXT_bgra", false},
      {nullptr, "GL_EXT_bgra", false},
      {"GL_EXT_bgra ", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + (c.list ? c.list : "(null)") + "\" / \"" + c.name + "\"");
    EXPECT_EQ(platform::InExtensionList(c.list, c.name), c.listed);
  }
}

TEST(ExtensionList, AHiddenNameIsNotListed) {
  const char* offered = "GL_ARB_multitexture GL_ARB_texture_env_combine";
  const struct {
    const char* hidden;
    bool listed;
  } cases[] = {
      {nullptr, true},
      {"", true},
      {"GL_ARB_multitexture", false},
      {"GL_ARB_texture_env_combine GL_ARB_multitexture", false},
      {"GL_ARB_multitexture_x GL_ARB_multi", true},  // only the whole name hides it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hidden ? c.hidden : "(null)");
    EXPECT_EQ(ExtensionListed(offered, "GL_ARB_multitexture", c.hidden), c.listed);
  }
}

}  // namespace
}  // namespace hl
