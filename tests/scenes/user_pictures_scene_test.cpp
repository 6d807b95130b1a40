// The user's own pictures shown: how a picture is squared and shrunk, what the
// zoom scene then draws, deferred decoding, and --pictures in the program.
#include "scenes/user_pictures.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error_sink.h"
#include "platform/resources.h"
#include "platform/termination.h"
#include "renderer/kaleidoscope_renderer.h"
#include "scenes/zoom_decode_ahead.h"
#include "scenes/zoom_scene.h"
#include "tests/support/capability.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/image_checks.h"
#include "tests/support/xvfb_server.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/run_command.h"
#include "tests/scenes/picture_files.h"

namespace hl {
namespace {

using testing_support::ScratchFolder;

// A picture record over a copy of `pixels` (grey when components is 1).
PictureTexture Picture(int width, int height, int components, const std::vector<unsigned char>& pixels) {
  PictureTexture p;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = components * 8;
  p.pixels = static_cast<unsigned char*>(std::malloc(pixels.size()));
  std::copy(pixels.begin(), pixels.end(), p.pixels);
  return p;
}

TEST(SquarePicture, CutsTheCentredSquareAndAveragesDownToAPowerOfTwo) {
  struct Case {
    const char* what;
    int width, height, components;
    std::vector<unsigned char> pixels;
    int side;
    std::vector<unsigned char> expected;
  };
  const Case cases[] = {
      {"a wide picture loses its sides", 4, 2, 1, {9, 1, 2, 9, 9, 3, 4, 9}, 2, {1, 2, 3, 4}},
      {"a tall one its top and bottom", 1, 3, 1, {9, 5, 9}, 1, {5}},
      {"3x3 averages into blocks of 1 and 2 texels", 3, 3, 1, {0, 0, 90, 0, 0, 90, 30, 30, 60}, 2, {0, 45, 15, 45}},
      {"colour keeps its channels", 2, 2, 3, {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}, 2,
       {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}},
      {"6x6 is shrunk to 4x4 without losing any row or column", 6, 6, 1, std::vector<unsigned char>(36, 77), 4,
       std::vector<unsigned char>(16, 77)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureTexture p = Picture(c.width, c.height, c.components, c.pixels);
    ASSERT_TRUE(SquarePicture(p));
    EXPECT_EQ(p.width, c.side);
    EXPECT_EQ(p.height, c.side);
    EXPECT_EQ(p.bitsPerPixel, c.components * 8);
    EXPECT_EQ(std::vector<unsigned char>(p.pixels, p.pixels + c.expected.size()), c.expected);
    ReleasePicturePixels(p);
  }
}

TEST(SquarePicture, ShrinksLargePicturesTo1024) {
  PictureTexture p = Picture(3000, 2000, 1, std::vector<unsigned char>(3000 * 2000, 200));
  ASSERT_TRUE(SquarePicture(p));
  EXPECT_EQ(p.width, 1024);
  EXPECT_EQ(p.height, 1024);
  EXPECT_EQ(p.pixels[0], 200);
  EXPECT_EQ(p.pixels[1024 * 1024 - 1], 200);
  ReleasePicturePixels(p);
}

class UserPicturesScene : public ::testing::Test {
 protected:
  void SetUp() override {
    HL_REQUIRE_CAPABILITY(HaveConvert(), "ImageMagick's convert");
    HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(context, 64, 64), "a headless EGL context");
    ResetRendererProcessState();
    platform::UseTimeSource(&clock);
  }
  void TearDown() override {
    renderer.Destroy();
    platform::UseTimeSource(nullptr);
  }
  ZoomScene* Start(const std::string& folder) {
    renderer.sceneOptions.pictureFolder = folder;
    renderer.Create(64, 64);
    return dynamic_cast<ZoomScene*>(renderer.scene.get());
  }
  // Level 0 of a texture, as RGBA.
  std::vector<unsigned char> Texels(GLuint texture, int side) {
    std::vector<unsigned char> texels(static_cast<size_t>(side) * side * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }

  platform::HeadlessGlContext context;
  platform::VirtualTimeSource clock;
  KaleidoscopeRenderer renderer;
};

TEST_F(UserPicturesScene, TwoPicturesABrokenFileAndAPngLeaveTheLastLayersTheirOwn) {
  ScratchFolder folder;
  Convert("-size 300x200 xc:'rgb(250,10,10)'", folder.File("1-red.jpg"));
  Convert("-size 200x200 gradient:white-black -colorspace Gray", folder.File("2-grey.jpg"));
  folder.Write("3-broken.jpg", "\xff\xd8\xff\xe0 not really a picture");
  Convert("-size 64x64 xc:blue", folder.File("0-blue.png"));
  ZoomScene* scene = Start(folder.Path());
  ASSERT_NE(scene, nullptr);

  const PictureTexture* t = scene->textures.get();
  EXPECT_EQ(t[0].width, 128);  // 200 px square, shrunk to a power of two
  EXPECT_EQ(t[0].bitsPerPixel, 24);
  const std::vector<unsigned char> red = Texels(t[0].textureName, 128);
  EXPECT_GT(red[0], 230);
  EXPECT_LT(red[1], 30);
  EXPECT_LT(red[2], 30);
  EXPECT_EQ(t[1].width, 128);
  EXPECT_EQ(t[1].bitsPerPixel, 8) << "a grey picture becomes an alpha texture";
  EXPECT_EQ(t[2].width, 512) << "the broken file's layer keeps its embedded picture";
  EXPECT_EQ(t[2].bitsPerPixel, 8);
  EXPECT_EQ(t[3].width, 512);
  for (int i = 0; i < kZoomLayers; ++i) {
    EXPECT_NE(t[i].textureName, 0u);
    EXPECT_EQ(scene->layers[i].zoomBase, static_cast<float>(t[i].width));
  }
}

TEST_F(UserPicturesScene, ALargePhotoIsCutToItsCentreAndShrunk) {
  ScratchFolder folder;
  // 4000 x 3000: red bands at the sides, green in the middle 3000 x 3000.
  Convert("-size 3000x3000 xc:'rgb(0,200,0)' -bordercolor 'rgb(220,0,0)' -border 500x0", folder.File("photo.jpg"));
  ZoomScene* scene = Start(folder.Path());
  ASSERT_NE(scene, nullptr);
  const PictureTexture& t = scene->textures[0];
  ASSERT_EQ(t.width, 1024);
  ASSERT_EQ(t.height, 1024);
  const std::vector<unsigned char> texels = Texels(t.textureName, 1024);
  int reddish = 0;
  for (size_t i = 0; i < texels.size(); i += 4) {
    if (texels[i] > 100) ++reddish;
  }
  EXPECT_EQ(reddish, 0) << "the sides are cut away, the aspect kept";
  EXPECT_GT(texels[(512 * 1024 + 512) * 4 + 1], 150);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(UserPicturesScene, AnUnusablePictureAndAFolderWithoutOneAreEachToldOnceByName) {
  ScratchFolder mixed, broken;
  Convert("-size 64x64 xc:'rgb(250,10,10)'", mixed.File("a-good.jpg"));
  Convert("-size 300x200 gradient:red-blue", mixed.File("b.jpg"));
  const std::string whole = ReadAll(mixed.File("b.jpg"));
  mixed.Write("cut.jpg", whole.substr(0, whole.size() / 2));
  ASSERT_EQ(unlink(mixed.File("b.jpg").c_str()), 0);
  broken.Write("junk.jpg", "\xff\xd8\xff\xe0 not really a picture");
  broken.Write("notes.txt", "not a picture at all");

  std::vector<std::string> lines;
  platform::SetErrorSink([&](const std::string& line) { lines.push_back(line); });
  testing::internal::CaptureStderr();
  ZoomScene* scene = Start(mixed.Path());
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->textures[0].width, 64);
  EXPECT_EQ(scene->textures[1].width, 1024) << "the cut picture's layer keeps its embedded picture";
  // Another renderer (a second monitor) loads the same folder again.
  PictureTexture again[kZoomLayers];
  bool loaded[kZoomLayers];
  LoadUserPictures(mixed.Path(), again, kZoomLayers, loaded);
  EXPECT_TRUE(loaded[0]);
  EXPECT_FALSE(loaded[1]);
  LoadUserPictures(broken.Path(), again, kZoomLayers, loaded);
  LoadUserPictures(broken.Path(), again, kZoomLayers, loaded);
  const std::string raw = testing::internal::GetCapturedStderr();
  platform::SetErrorSink(nullptr);

  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], mixed.File("cut.jpg") + ": Premature end of JPEG file; using the built-in picture");
  EXPECT_EQ(lines[1].rfind(broken.File("junk.jpg") + ": ", 0), 0u) << lines[1];
  EXPECT_TRUE(EndsWith(lines[1], "; using the built-in picture")) << lines[1];
  EXPECT_GT(lines[1].size(), broken.File("junk.jpg").size() + 32) << "the decoder's reason is in the line";
  EXPECT_EQ(lines[2], broken.Path() + ": no usable JPEG picture; using the built-in pictures");
  EXPECT_EQ(raw, "") << "no line of the decoder's own";
}

// Deferred decoding changes when the embedded pictures are decoded, never a
// pixel: the same frames, byte for byte, across every arrival of a layer.
TEST(DeferredPictures, DecodeAtTheFirstVisibleFrameAndDrawTheSameFrames) {
  platform::HeadlessGlContext context;
  HL_REQUIRE_CAPABILITY(testing_support::CreateGlContext(context, 96, 64), "a headless EGL context");
  platform::VirtualTimeSource clock;
  platform::UseTimeSource(&clock);
  std::vector<std::vector<std::vector<uint8_t>>> runs;
  std::vector<std::string> pendingAtStart;
  // Each picture decoded at start; decoded at its layer's first visible frame;
  // and the same with the first frame's pictures decoded ahead, as a render does.
  for (int run = 0; run < 3; ++run) {
    const bool defer = run > 0;
    ResetRendererProcessState();
    lastConfigSwitch = 0;
    if (run == 2) {
      DecodeFirstPicturesAhead().join();
      for (int i = 0; i < kZoomLayers; ++i) {
        EXPECT_EQ(picturesDecodedAhead[i].pixels != nullptr, LayerShownInFirstFrame(i)) << "layer " << i;
      }
    }
    clock.SetCounter(0);  // the renderer's clock starts here
    KaleidoscopeRenderer renderer;
    renderer.sceneOptions.deferHiddenPictures = defer;
    renderer.Create(96, 64);
    auto* scene = dynamic_cast<ZoomScene*>(renderer.scene.get());
    ASSERT_NE(scene, nullptr);
    std::vector<std::vector<uint8_t>> frames;
    std::string pending;
    // Every 7.5 s for 4 minutes: each layer arrives twice, on frames before,
    // at and after its phase boundaries.
    for (int64_t ms = 0; ms <= 240000; ms += 7500) {
      clock.SetCounter(ms * clock.CounterFrequency() / 1000);
      renderer.Frame(true);
      frames.push_back(context.ReadPixels().pixels);
      if (ms == 0) {
        for (int i = 0; i < kZoomLayers; ++i) {
          pending += scene->picturePending[i] ? '1' : '0';
          EXPECT_EQ(picturesDecodedAhead[i].pixels, nullptr) << "the first frame took what was decoded ahead";
          if (defer) {
            EXPECT_EQ(scene->picturePending[i], !LayerShownInFirstFrame(i)) << "layer " << i;
          }
        }
      }
    }
    for (int i = 0; i < kZoomLayers; ++i) {
      EXPECT_FALSE(scene->picturePending[i]) << "every layer has shown by the end";
      EXPECT_NE(scene->textures[i].textureName, 0u);
      EXPECT_EQ(scene->layers[i].zoomBase, i == 1 ? 1024.0f : 512.0f);
    }
    pendingAtStart.push_back(pending);
    runs.push_back(frames);
    renderer.Destroy();
  }
  platform::UseTimeSource(nullptr);
  // At time 0 only layer 1 (departing) shows; layer 0 arrives at alpha 0.
  EXPECT_EQ(pendingAtStart, (std::vector<std::string>{"0000", "1011", "1011"}));
  for (int run = 1; run < 3; ++run) {
    ASSERT_EQ(runs[0].size(), runs[run].size());
    for (size_t k = 0; k < runs[0].size(); ++k) {
      EXPECT_TRUE(runs[0][k] == runs[run][k]) << "run " << run << ", frame at " << k * 7.5 << " s";
    }
  }
}

// CPU seconds a process has used so far, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Pictures that take long to decode never keep the saver from ending: a
// signal to any drawing mode, or the input that closes the full-screen saver,
// gives the remaining decodes up.
TEST(PicturesOption, AnEndDuringASlowDecodeComesWithinASecond) {
  HL_REQUIRE_CAPABILITY(testing_support::XvfbServer::Available() && HaveJpegTools() && HaveConvert(),
                        "Xvfb, cjpeg and convert");
  struct Case {
    const char* mode;
    const char* how;  // "SIGTERM", or a key name for xdotool
  };
  const Case cases[] = {{"-window", "SIGTERM"}, {"/s", "SIGTERM"}, {"/s", "a"}, {"/s", "Escape"}};
  ScratchFolder folder;
  // Four colour pictures of the largest full size allowed: over half a second
  // of decoding each, so that the ones left after the ask would take longer
  // than the second allowed.
  const std::string slow = EmptyArithmeticPicture(20000, 20000, /*colour=*/true);
  ASSERT_FALSE(slow.empty());
  for (int i = 0; i < 4; ++i) folder.Write("slow-" + std::to_string(i) + ".jpg", slow);
  const std::string program = testing_support::BinaryPath("harbor-lights");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ", " + c.how);
    testing_support::XvfbServer server;
    ASSERT_TRUE(server.Start("640x480x24"));
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", server.Display().c_str(), 1);
      execl(program.c_str(), program.c_str(), c.mode, "--pictures", folder.Path().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Past start-up (a tenth of a second of CPU) and into the pictures.
    const auto start = std::chrono::steady_clock::now();
    while (CpuSeconds(pid) < 0.6 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
      usleep(20 * 1000);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the saver ended before its pictures were read";
    const auto asked = std::chrono::steady_clock::now();
    if (std::string(c.how) == "SIGTERM") {
      kill(pid, SIGTERM);
    } else {
      const std::string key = "DISPLAY=" + server.Display() + " xdotool key " + c.how;
      ASSERT_EQ(std::system(key.c_str()), 0);
    }
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - asked < std::chrono::seconds(10)) {
      usleep(10 * 1000);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_LT(seconds, 1.0) << "from the signal or key to the end of the process";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

// --pictures as the daemon's settings tool passes it: a folder, or the file
// its chooser picked, which names the folder it is in. A folder that cannot be
// used (deleted since, empty) is one line, and the built-in pictures show:
// the saver runs on, as with the settings file's folder.
TEST(PicturesOption, AFileNamesItsFolderAndAnUnusableFolderFallsBack) {
  HL_REQUIRE_CAPABILITY(HaveConvert(), "ImageMagick's convert");
  ScratchFolder folder;
  ASSERT_EQ(mkdir(folder.File("pictures").c_str(), 0755), 0);
  Convert("-size 64x64 xc:'rgb(250,10,10)'", folder.File("pictures/red.jpg"));
  ASSERT_EQ(mkdir(folder.File("empty").c_str(), 0755), 0);
  const std::string program = testing_support::BinaryPath("harbor-lights");
  // Frames at 0, 10, 20 and 30 s: at 30 s the first layer fills the square.
  auto render = [&](const std::string& name, const std::string& more, std::string* errors) {
    const std::string frames = folder.File(name);
    const std::string errorFile = frames + ".err";
    const int status = testing_support::RunCommand(program + " --render '" + frames +
                                                   "' --seconds 40 --fps 0.1 --size 96x64 --seed 1" + more + " 2>'" +
                                                   errorFile + "'")
                           .status;
    *errors = ReadAll(errorFile);
    frames::RgbaImage frame;
    std::string error;
    EXPECT_TRUE(frames::ReadPng(frames + "/frame-00003.png", &frame, &error)) << error;
    return std::make_pair(status, frame);
  };
  std::string errors;
  const auto builtIn = render("plain", "", &errors);
  ASSERT_EQ(builtIn.first, 0) << errors;

  const struct {
    std::string pictures;
    bool red;             // the user's picture shows; else the built-in ones
    const char* message;  // in the one line on standard error; nullptr: none
  } cases[] = {
      {folder.File("pictures"), true, nullptr},
      {folder.File("pictures/red.jpg"), true, nullptr},
      {folder.File("gone"), false, "No such file or directory; using the built-in pictures"},
      {folder.File("gone/a.jpg"), false, "No such file or directory; using the built-in pictures"},
      {folder.File("empty"), false, "no JPEG picture; using the built-in pictures"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictures);
    const auto run = render("frames-" + std::to_string(n++), " --pictures '" + c.pictures + "'", &errors);
    EXPECT_EQ(run.first, 0) << errors;
    ASSERT_EQ(run.second.width, 96);
    const uint8_t* centre = run.second.At(48, 32);
    EXPECT_EQ(centre[0] > 200 && centre[1] < 40 && centre[2] < 40, c.red);
    if (!c.red) {
      EXPECT_TRUE(run.second.pixels == builtIn.second.pixels);
    }
    if (!c.message) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
      EXPECT_EQ(errors.rfind("harbor-lights: ", 0), 0u) << errors;
    }
  }
}

}  // namespace
}  // namespace hl
