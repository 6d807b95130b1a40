// --render as a user runs it: the PNG files an independent reader accepts, the
// folder it refuses or cleans, writes that never follow a planted link or
// leave a cut frame, and the YUV4MPEG2 stream on standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frames/png_encoder.h"
#include "frames/png_image.h"
#include "frames/stored_frame.h"
#include "frames/y4m_stream.h"
#include "tests/support/capability.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/run_command.h"

namespace hl {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }


using testing_support::ScratchFolder;

struct ShellRun {
  int status = -1;
  std::string errors;
};

// Runs `shell` (the program is $P) under sh with standard error kept.
ShellRun Shell(const ScratchFolder& temp, const std::string& shell) {
  const std::string errors = temp.File("stderr.txt");
  const std::string command =
      "P='" + std::string(HL_PROGRAM) + "'; export P; sh -c '" + shell + "' 2>'" + errors + "'";
  ShellRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.errors = ReadFile(errors);
  return run;
}

std::vector<std::string> FrameFiles(const std::string& folder) {
  std::vector<std::string> names;
  const std::string list = folder + "/.list";
  std::system(("ls -A '" + folder + "' > '" + list + "'").c_str());
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line != ".list") names.push_back(line);
  }
  std::remove(list.c_str());
  return names;
}

frames::RgbaImage Pattern(int width, int height, uint32_t seed) {
  frames::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height * 4);
  std::mt19937 random(seed);
  for (auto& byte : image.pixels) byte = static_cast<uint8_t>(random());
  return image;
}

// ImageMagick, not our code, reads the file back as 8-bit RGBA.
std::string ReadByImageMagick(const std::string& png) {
  const std::string raw = png + ".rgba";
  if (std::system(("convert '" + png + "' -depth 8 rgba:'" + raw + "'").c_str()) != 0) return "";
  return ReadFile(raw);
}

TEST(PngEncoder, AnIndependentReaderGetsThePixelsBack) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("convert"), "ImageMagick's convert");
  ScratchFolder temp;
  // Grey pictures (red = green = blue) are written as grey PNGs unless alpha
  // is kept; frames of several 64 KiB batches of rows are deflated in turn;
  // each picture is encoded by one thread and split between two, and written
  // a chunk at a time as large frames are (1024x512 of noise takes two IDAT
  // chunks).
  enum Kind { kRgb, kRgba, kGrey, kGreyWithAlpha };
  const struct {
    int width, height;
    Kind kind;
    int colourType;
  } cases[] = {{1, 1, kRgb, 2},      {3, 2, kRgba, 6},    {17, 5, kRgb, 2},   {64, 33, kRgba, 6},
               {300, 7, kRgb, 2},    {1, 1, kGrey, 0},    {31, 9, kGrey, 0},  {8, 8, kGreyWithAlpha, 6},
               {640, 120, kRgb, 2},  {1000, 150, kGrey, 0}, {1024, 512, kRgb, 2}};
  for (const auto& c : cases) for (bool split : {false, true}) {
    const bool keepAlpha = c.kind == kRgba || c.kind == kGreyWithAlpha;
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " kind " + std::to_string(c.kind) +
                 (split ? " split" : ""));
    frames::RgbaImage image = Pattern(c.width, c.height, static_cast<uint32_t>(c.width * 31 + c.height));
    if (c.kind == kGrey || c.kind == kGreyWithAlpha) {
      for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i + 1] = image.pixels[i + 2] = image.pixels[i];
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(frames::EncodePng(image, keepAlpha, &bytes, &error, split)) << error;
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(bytes[25], c.colourType) << "the colour type in IHDR";
    const std::string path = temp.File("p.png");
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
    std::string expected(image.pixels.begin(), image.pixels.end());
    if (!keepAlpha) {
      for (size_t i = 3; i < expected.size(); i += 4) expected[i] = static_cast<char>(0xff);
    }
    EXPECT_EQ(ReadByImageMagick(path), expected);
    frames::RgbaImage back;
    ASSERT_TRUE(frames::ReadPng(path, &back, &error)) << error;  // libpng checks every CRC
    EXPECT_EQ(std::string(back.pixels.begin(), back.pixels.end()), expected);

    // The same picture as the driver keeps it (rows bottom up, BGRA) gives
    // the same file, read as it lies, and the same image turned round.
    frames::StoredFrame stored{c.width, c.height, std::vector<uint8_t>(image.pixels.size())};
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint8_t* from = image.At(x, y);
        uint8_t* to = &stored.pixels[(static_cast<size_t>(c.height - 1 - y) * c.width + x) * 4];
        to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3];
      }
    }
    std::vector<uint8_t> storedBytes;
    ASSERT_TRUE(frames::EncodePng(stored, keepAlpha, &storedBytes, &error, split)) << error;
    EXPECT_TRUE(storedBytes == bytes) << "a stored frame encodes to other bytes";
    if (!split) {
      std::string streamed;
      ASSERT_TRUE(frames::StreamPng(stored, keepAlpha, [&](const uint8_t* data, size_t size) {
        streamed.append(reinterpret_cast<const char*>(data), size);
        return true;
      }));
      WriteFile(path, streamed);
      ASSERT_TRUE(frames::ReadPng(path, &back, &error)) << error;
      EXPECT_EQ(std::string(back.pixels.begin(), back.pixels.end()), expected) << "streamed";
    }
    EXPECT_TRUE(frames::ToRgbaImage(std::move(stored)).pixels == image.pixels);
  }
}

// A write that fails ends the streamed file at once, its cause kept for the
// message.
TEST(PngEncoder, AStreamStopsAtTheFirstFailedWrite) {
  const frames::RgbaImage image = Pattern(1024, 512, 7);
  const frames::StoredFrame frame{image.width, image.height, image.pixels};
  for (size_t failing : {0, 1, 3}) {
    SCOPED_TRACE(failing);
    size_t calls = 0;
    errno = 0;
    EXPECT_FALSE(frames::StreamPng(frame, false, [&](const uint8_t*, size_t) {
      if (calls++ < failing) return true;
      errno = ENOSPC;
      return false;
    }));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(calls, failing + 1) << "no write after the failed one";
  }
}

TEST(RenderFolder, FramesOfAnEarlierRenderAreRefusedOrRemovedWithOverwrite) {
  const struct {
    const char* name;
    const char* options;
    int status;
    bool oldFramesKept;
  } cases[] = {
      {"refused", "", 2, true},
      {"overwrite", "--overwrite", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder temp;
    const std::string frames = temp.File("frames");
    mkdir(frames.c_str(), 0755);
    WriteFile(frames + "/frame-00000.png", "old");
    WriteFile(frames + "/frame-00009.png", "old");  // beyond the new render's two frames
    WriteFile(frames + "/notes.txt", "mine");
    WriteFile(frames + "/frame-00000.jpg", "mine");
    const ShellRun run = Shell(temp, "\"$P\" --render " + frames + " --seconds 0.2 --fps 10 --size 32x24 --seed 1 " +
                                    c.options);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), c.status ? 1 : 0) << run.errors;
    EXPECT_EQ(ReadFile(frames + "/notes.txt"), "mine");
    EXPECT_EQ(ReadFile(frames + "/frame-00000.jpg"), "mine");
    EXPECT_EQ(ReadFile(frames + "/frame-00009.png") == "old", c.oldFramesKept);
    if (c.oldFramesKept) {
      EXPECT_EQ(ReadFile(frames + "/frame-00000.png"), "old") << "nothing touched";
      EXPECT_NE(run.errors.find("--overwrite"), std::string::npos) << run.errors;
    } else {
      EXPECT_EQ(access((frames + "/frame-00009.png").c_str(), F_OK), -1);
      EXPECT_EQ(FrameFiles(frames),
                (std::vector<std::string>{"frame-00000.jpg", "frame-00000.png", "frame-00001.png", "notes.txt"}));
    }
  }
}

// A render holds its folder while it writes: a second render into it, new or
// with --overwrite, is one line and status 2, and leaves the folder as it was.
// flock(1) holds the folder as a running render does.
TEST(RenderFolder, AFolderAnotherRenderHoldsIsRefusedUntouched) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("flock"), "util-linux flock");
  const struct {
    const char* name;
    bool earlierFrames;
    const char* options;
  } cases[] = {
      {"a new folder", false, ""},
      {"earlier frames, --overwrite", true, "--overwrite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder temp;
    const std::string frames = temp.File("frames");
    mkdir(frames.c_str(), 0755);
    if (c.earlierFrames) WriteFile(frames + "/frame-00000.png", "old");
    const std::vector<std::string> before = FrameFiles(frames);
    const ShellRun run = Shell(temp, "flock -n " + frames + " \"$P\" --render " + frames +
                                         " --seconds 0.2 --fps 10 --size 32x24 --seed 1 " + c.options);
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.errors.rfind("harbor-lights: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("another render"), std::string::npos) << run.errors;
    EXPECT_EQ(FrameFiles(frames), before);
    if (c.earlierFrames) {
      EXPECT_EQ(ReadFile(frames + "/frame-00000.png"), "old");
    }
  }
}

TEST(RenderFolder, APlantedLinkIsReplacedNeverFollowed) {
  ScratchFolder temp;
  const std::string frames = temp.File("frames");
  mkdir(frames.c_str(), 0755);
  const std::string victim = temp.File("victim.txt");
  WriteFile(victim, "precious");
  ASSERT_EQ(symlink(victim.c_str(), (frames + "/frame-00000.png").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (frames + "/frame-00001.png").c_str()), 0);
  const ShellRun run =
      Shell(temp, "\"$P\" --render " + frames + " --overwrite --seconds 0.2 --fps 10 --size 32x24 --seed 1");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadFile(victim), "precious");
  struct stat info {};
  ASSERT_EQ(lstat((frames + "/frame-00001.png").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

// A disk that fills up part-way: one line naming the cause, status 1, and no
// cut file under a frame's name (every frame there decodes whole).
TEST(RenderFolder, AFullDiskIsOneLineAndLeavesNoCutFrame) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    bool needsRoot;
    std::string prefix;  // what limits the space
    const char* cause;
  };
  const Case cases[] = {
      {"file size limit", false, "trap \"\" XFSZ; ulimit -f 200; ", "File too large"},
      {"1 MiB tmpfs", true, "", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) {
      std::printf("skipped %s: mounting a tmpfs needs root\n", c.name);
      continue;
    }
    ScratchFolder temp;
    const std::string frames = temp.File("frames");
    mkdir(frames.c_str(), 0755);
    bool mounted = false;
    if (c.needsRoot) {
      mounted = std::system(("mount -t tmpfs -o size=1m tmpfs '" + frames + "' 2>/dev/null").c_str()) == 0;
      if (!mounted) {
        std::printf("skipped %s: mount refused\n", c.name);
        continue;
      }
    }
    // A 640x360 frame is about 250 KiB: over the file size limit at once, and
    // the 1 MiB tmpfs is full after a few frames.
    const ShellRun run = Shell(temp, c.prefix + "exec \"$P\" --render " + frames +
                                    " --seconds 2 --fps 10 --size 640x360 --seed 4");
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.errors.find(c.cause), std::string::npos) << run.errors;
    const std::vector<std::string> names = FrameFiles(frames);
    EXPECT_LT(names.size(), 20u) << "the limit was reached";
    for (const std::string& name : names) {
      EXPECT_EQ(name.rfind("frame-", 0), 0u) << "nothing else left behind: " << name;
      frames::RgbaImage image;
      std::string error;
      EXPECT_TRUE(frames::ReadPng(frames + "/" + name, &image, &error)) << error;
    }
    if (mounted) std::system(("umount '" + frames + "'").c_str());
  }
}

// Frames above 4096 x 4096 are encoded a row at a time, one frame in memory
// at a time; they read back whole all the same.
TEST(RenderFolder, ALargeFrameReadsBack) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("identify"), "ImageMagick's identify");
  ScratchFolder temp;
  const ShellRun run =
      Shell(temp, "\"$P\" --render " + temp.File("frames") + " --size 4100x4097 --seconds 0.02 --fps 100 --seed 2");
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const char* name : {"frames/frame-00000.png", "frames/frame-00001.png"}) {
    const ShellRun info = Shell(temp, "identify -format %w:%h:%z " + temp.File(name) + " > " + temp.File("info"));
    EXPECT_EQ(info.status, 0) << info.errors;
    EXPECT_EQ(ReadFile(temp.File("info")), "4100:4097:8") << name;
  }
  EXPECT_EQ(FrameFiles(temp.File("frames")).size(), 2u);
}

// A render depends on its arguments only: a settings file that turns the
// mirrors off and names a picture folder changes none of its bytes, while the
// same choices on the command line do.
TEST(RenderFolder, ReadsNoSettingsFile) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("convert"), "ImageMagick's convert");
  ScratchFolder temp;
  mkdir(temp.File("config").c_str(), 0755);
  mkdir(temp.File("config/harbor-lights").c_str(), 0755);
  mkdir(temp.File("pictures").c_str(), 0755);
  ASSERT_EQ(std::system(("convert -size 64x64 xc:red '" + temp.File("pictures/red.jpg") + "'").c_str()), 0);
  WriteFile(temp.File("config/harbor-lights/registry.reg"),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Qz\\Harbor Lights]\n\"UseMirrors\"=dword:00000000\n"
            "\"PictureFolder\"=\"" + temp.File("pictures") + "\"\n");
  const std::string args = " --seconds 40 --fps 0.1 --size 96x64 --seed 3";
  const struct {
    const char* folder;
    std::string before;  // environment
    std::string after;   // further options
    bool sameAsPlain;
  } cases[] = {
      {"plain", "", "", true},
      {"file", "XDG_CONFIG_HOME=" + temp.File("config") + " ", "", true},
      {"nomirrors", "", " --no-mirrors", false},
  };
  std::string plain;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const ShellRun run = Shell(temp, c.before + "\"$P\" --render " + temp.File(c.folder) + args + c.after);
    ASSERT_EQ(run.status, 0) << run.errors;
    // At 30 s the first picture fills the view.
    const std::string frame = ReadFile(temp.File(c.folder) + "/frame-00003.png");
    ASSERT_FALSE(frame.empty());
    if (plain.empty()) plain = frame;
    EXPECT_EQ(frame == plain, c.sameAsPlain);
  }
}

// Converts the stream's planes back with the inverse of BT.601 studio range.
void YuvToRgb(int y, int cb, int cr, int rgb[3]) {
  const double l = (y - 16) * 255.0 / 219.0, u = (cb - 128) * 255.0 / 224.0, v = (cr - 128) * 255.0 / 224.0;
  const double out[3] = {l + 1.402 * v, l - 0.344136 * u - 0.714136 * v, l + 1.772 * u};
  for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(static_cast<int>(out[i] + 0.5), 0, 255);
}

TEST(RenderStream, FramingAndColoursMatchTheFrames) {
  ScratchFolder temp;
  const std::string args = " --seconds 0.3 --fps 10 --size 40x30 --seed 9";
  const ShellRun stream = Shell(temp, "\"$P\" --render -" + args + " > " + temp.File("clip.y4m"));
  ASSERT_EQ(stream.status, 0) << stream.errors;
  EXPECT_EQ(stream.errors, "") << "progress and messages never reach a pipe";
  const ShellRun folder = Shell(temp, "\"$P\" --render " + temp.File("frames") + args);
  ASSERT_EQ(folder.status, 0) << folder.errors;

  const std::string clip = ReadFile(temp.File("clip.y4m"));
  const std::string header = "YUV4MPEG2 W40 H30 F10:1 Ip A1:1 C444\n";
  const size_t plane = 40 * 30;
  ASSERT_EQ(clip.size(), header.size() + 3 * (6 + 3 * plane));
  ASSERT_EQ(clip.substr(0, header.size()), header);
  int worst = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t at = header.size() + k * (6 + 3 * plane);
    ASSERT_EQ(clip.substr(at, 6), "FRAME\n") << k;
    frames::RgbaImage png;
    std::string error;
    ASSERT_TRUE(frames::ReadPng(temp.File("frames/frame-0000" + std::to_string(k) + ".png"), &png, &error)) << error;
    for (size_t i = 0; i < plane; ++i) {
      int rgb[3];
      YuvToRgb(static_cast<uint8_t>(clip[at + 6 + i]), static_cast<uint8_t>(clip[at + 6 + plane + i]),
               static_cast<uint8_t>(clip[at + 6 + 2 * plane + i]), rgb);
      for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(rgb[ch] - png.pixels[i * 4 + ch]));
    }
  }
  EXPECT_LE(worst, 2);
}

TEST(RenderStream, KnownColoursSurviveTheRoundTrip) {
  const uint8_t colours[][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},  {0, 255, 0},
                                {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
                                {128, 128, 128}, {12, 200, 90}};
  frames::RgbaImage image;
  image.width = static_cast<int>(std::size(colours));
  image.height = 1;
  for (const auto& c : colours) image.pixels.insert(image.pixels.end(), {c[0], c[1], c[2], 255});
  std::vector<uint8_t> planes;
  frames::RgbaToYuv444(image, &planes);
  const size_t n = std::size(colours);
  ASSERT_EQ(planes.size(), 3 * n);
  EXPECT_EQ(planes[0], 16);   // black
  EXPECT_EQ(planes[1], 235);  // white
  for (size_t i = 0; i < n; ++i) {
    int rgb[3];
    YuvToRgb(planes[i], planes[n + i], planes[2 * n + i], rgb);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(rgb[ch], colours[i][ch], 2) << i << " " << ch;
  }
  const struct {
    double fps;
    const char* rate;
  } rates[] = {{30, "F30:1"}, {29.97, "F2997:100"}, {0.5, "F1:2"}, {1000, "F1000:1"}, {23.976, "F2997:125"}};
  for (const auto& r : rates) {
    EXPECT_NE(frames::Y4mHeader(8, 8, r.fps).find(std::string(" ") + r.rate + " "), std::string::npos)
        << frames::Y4mHeader(8, 8, r.fps);
  }
}

TEST(RenderStream, AReaderThatLeavesEndsTheRenderQuietly) {
  ScratchFolder temp;
  const ShellRun run = Shell(temp, "{ \"$P\" --render - --seconds 100 --size 64x48 --seed 2 2>" + temp.File("err") +
                                  "; echo $? > " + temp.File("status") + "; } | head -c 20000 >/dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(temp.File("status")), "0\n");
  EXPECT_EQ(ReadFile(temp.File("err")), "");
}

// Unlike a reader that leaves, a stream that cannot be written is a failure.
TEST(RenderStream, AFullDeviceIsOneLineAndStatusOne) {
  ScratchFolder temp;
  const ShellRun run = Shell(temp, "\"$P\" --render - --seconds 0.2 --size 64x48 --seed 2 > /dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
}

TEST(RenderStream, FfmpegReadsIt) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("ffmpeg"), "ffmpeg");
  ScratchFolder temp;
  const ShellRun run = Shell(temp, "\"$P\" --render - --seconds 0.2 --fps 10 --size 32x24 --seed 5 | ffmpeg -v error "
                              "-i - -f rawvideo -pix_fmt rgb24 " + temp.File("out.rgb"));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadFile(temp.File("out.rgb")).size(), 2u * 32 * 24 * 3);
}

// A render without --seed says the seed it took from the clock, in one line on
// standard error, and that seed makes the same files again.
TEST(RenderFolder, WithoutASeedItSaysTheSeedThatRendersItAgain) {
  ScratchFolder temp;
  // Frames at 0, 10, 20 and 30 s: the last shows the first picture, whose
  // wedges the seed chooses.
  const std::string args = " --seconds 40 --fps 0.1 --size 96x64";
  const ShellRun first = Shell(temp, "\"$P\" --render " + temp.File("first") + args);
  ASSERT_EQ(first.status, 0) << first.errors;
  std::smatch said;
  ASSERT_TRUE(std::regex_match(first.errors, said,
                               std::regex(R"(harbor-lights: seed ([0-9]+) \(--seed ([0-9]+) renders this again\)\n)")))
      << first.errors;
  EXPECT_EQ(said[1], said[2]);
  const ShellRun again = Shell(temp, "\"$P\" --render " + temp.File("again") + args + " --seed " + said[1].str());
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.errors, "") << "a given seed is not repeated";
  const std::vector<std::string> names = FrameFiles(temp.File("first"));
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(FrameFiles(temp.File("again")), names);
  for (const std::string& name : names) {
    EXPECT_TRUE(ReadFile(temp.File("first/" + name)) == ReadFile(temp.File("again/" + name))) << name;
  }
}

// Every ffmpeg recipe we print or document (README, man page, --help, make
// run, the message for a stream sent to a terminal) run as it is written, on
// a short render whose first frame is grey (a greyscale PNG) and whose last
// is in colour: each gives a 4:2:0 clip, the format every player takes, and
// the colour survives.
TEST(RenderVideo, EveryRecipeWeGiveMakesAClipEveryPlayerPlays) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("ffmpeg ffprobe script"), "ffmpeg, ffprobe and script");
  ScratchFolder temp;
  const std::string render = " --seconds 40 --fps 0.1 --size 64x48 --seed 7";
  ASSERT_EQ(Shell(temp, "\"$P\" --render " + temp.File("frames") + render).status, 0);
  const ShellRun help = Shell(temp, "\"$P\" --help > " + temp.File("help.txt"));
  ASSERT_EQ(help.status, 0);
  // With standard output on a terminal the stream is refused with a hint.
  Shell(temp, "script -qec \"\\\"$P\\\" --render - --seconds 0.1\" /dev/null > " + temp.File("terminal.txt"));
  std::string manPage = ReadFile(testing_support::SourcePath("docs/harbor-lights.6"));
  for (size_t at; (at = manPage.find("\\-")) != std::string::npos;) manPage.replace(at, 2, "-");
  const std::pair<const char*, std::string> sources[] = {
      {"README.md", ReadFile(testing_support::SourcePath("README.md"))},
      {"the man page", manPage},
      {"--help", ReadFile(temp.File("help.txt"))},
      {"make run", ReadFile(testing_support::SourcePath("scripts/run.sh"))},
      {"the terminal message", ReadFile(temp.File("terminal.txt"))},
  };
  const std::regex recipe(R"(ffmpeg [^\n\r|`"]*?\.mp4)");
  int clip = 0;
  for (const auto& [where, text] : sources) {
    int found = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), recipe), end; it != end; ++it, ++found) {
      SCOPED_TRACE(std::string(where) + ": " + it->str());
      // The recipe's own words; only its input and output are ours.
      std::vector<std::string> words;
      std::istringstream split(it->str());
      for (std::string w; split >> w;) words.push_back(w);
      const auto input = std::find(words.begin(), words.end(), "-i");
      ASSERT_TRUE(input != words.end() && input + 1 != words.end());
      const bool stream = input[1] == "-";
      if (!stream) input[1] = temp.File("frames/frame-%05d.png");
      const std::string out = temp.File("clip-" + std::to_string(clip++) + ".mp4");
      words.back() = out;
      std::string command = stream ? "\"$P\" --render -" + render + " | " : "";
      command += "ffmpeg -v error -y";
      for (size_t w = 1; w < words.size(); ++w) command += " " + words[w];
      const ShellRun made = Shell(temp, command);
      ASSERT_EQ(made.status, 0) << made.errors;
      const testing_support::CommandResult format = testing_support::RunCommand(
          "ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt -of csv=p=0 '" + out + "'");
      EXPECT_EQ(format.output, "yuv420p\n");
      // The last frame, decoded, still has its colour.
      const std::string rgb = out + ".rgb";
      ASSERT_EQ(testing_support::RunCommand("ffmpeg -v error -y -i '" + out + "' -f rawvideo -pix_fmt rgb24 '" + rgb +
                                            "'").status,
                0);
      const std::string pixels = ReadFile(rgb);
      const size_t frameBytes = 64 * 48 * 3;
      ASSERT_GE(pixels.size(), frameBytes);
      int chroma = 0;
      for (size_t i = pixels.size() - frameBytes; i < pixels.size(); i += 3) {
        const auto [low, high] = std::minmax({static_cast<uint8_t>(pixels[i]), static_cast<uint8_t>(pixels[i + 1]),
                                              static_cast<uint8_t>(pixels[i + 2])});
        chroma = std::max(chroma, high - low);
      }
      EXPECT_GT(chroma, 60) << "the colour was lost";
    }
    EXPECT_GE(found, 1) << where << " gives no ffmpeg recipe";
  }
}

// Progress is for a terminal, once: while the stream goes down a pipe, the
// program at the other end (ffmpeg) keeps the terminal's one progress line,
// and ours would run into it ("frame 50 of 90frame=   49 fps=0.0 …").
TEST(RenderProgress, OnTheTerminalUnlessTheStreamGoesDownAPipe) {
  HL_REQUIRE_CAPABILITY(testing_support::ToolsAvailable("script"), "script");
  ScratchFolder temp;
  const std::string render = " --seconds 0.3 --fps 10 --size 32x24 --seed 5";
  const struct {
    const char* what;
    std::string command;  // run with standard error on a terminal
    bool progress;
  } cases[] = {
      {"a folder", "\\\"$P\\\" --render " + temp.File("frames") + render, true},
      {"a stream into a file", "\\\"$P\\\" --render -" + render + " > " + temp.File("clip.y4m"), true},
      {"a stream down a pipe", "\\\"$P\\\" --render -" + render + " | cat > " + temp.File("piped.y4m"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string typescript = temp.File("terminal.txt");
    const ShellRun run = Shell(temp, "script -qec \"" + c.command + "\" /dev/null > " + typescript);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string shown = ReadFile(typescript);
    EXPECT_EQ(shown.find("frame 3 of 3") != std::string::npos, c.progress) << shown;
    EXPECT_EQ(shown.find("harbor-lights: ") != std::string::npos, c.progress) << "nothing else is said: " << shown;
  }
  EXPECT_EQ(ReadFile(temp.File("piped.y4m")), ReadFile(temp.File("clip.y4m"))) << "the same stream either way";
}

}  // namespace
}  // namespace hl
