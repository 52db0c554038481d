// The whole program against a Cairo program, as a user meets them: `talvo-viewer --screenshot` of a
// presentation whose one object is the varied art (VariedArt.h) filling a 1280 x 720 picture, from
// the start of the process to its end with the picture written, against this binary started again
// as a Cairo program (VariedArtProgram.h) that reads the same file, draws it at 1280 x 720 and
// writes the PNG. Argument: the number of shapes.
//
// Each iteration is one pair, run one after the other under the same load, the program first with
// empty data and cache folders of its own (it reads and converts the file anew, as on first
// opening). Printed: both times (median) and "process_to_cairo", the median of the paired ratios
// with its min and max.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "render/bench/VariedArt.h"
#include "render/bench/VariedArtProgram.h"

extern char** environ;

namespace talvo::render {
namespace {

// The sample's vector-graphic asset, so the program finds the file where the sample keeps it.
constexpr const char* kSwfFile = "swfs/hill.swf-ff04bab3d8901cc8.swf";
constexpr const char* kDocument = R"(<talvo version="2" xmlns="http://schema.talvo.invalid/schema/talvo/2">
  <aspectRatio><aspectRatio value="16:9"/></aspectRatio>
  <path><array><flyToObject><target><ref value="art"/></target></flyToObject></array></path>
  <zObjects>
    <array>
      <zSwfGraphics>
        <localToWorld><transform2D x="0" y="0" rotation="0" scale="1"/></localToWorld>
        <id><string value="art"/></id>
        <assetSourceFilename><string value="hill.swf"/></assetSourceFilename>
        <offlineAssetId><string value="hill.swf"/></offlineAssetId>
        <onlineAssetUrl><string value="https://media.talvo.invalid/sample/hill.swf"/></onlineAssetUrl>
        <height><double value="720"/></height>
        <width><double value="1280"/></width>
      </zSwfGraphics>
    </array>
  </zObjects>
</talvo>
)";

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs `arguments` with `environment` added to this process's, output to `log`: its exit code, -1
// when it did not exit.
int Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& log) {
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
    std::vector<char*> envp, argv;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ScreenshotAgainstCairoProcess(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    talvo::test::TempFolder folder;
    const std::string bundle = folder.File("art.portable");
    std::filesystem::create_directories(bundle + "/swfs");
    std::filesystem::copy_file(TALVO_SOURCE_DIR "/examples/sample/contents.portable/talvo.json", bundle + "/talvo.json");
    folder.WriteFile("art.portable/talvo.xml", kDocument);
    const std::vector<uint8_t> bytes = bench::WriteVariedArtSwf(bench::MakeVariedArt(count));
    const std::string swf = bundle + "/" + kSwfFile;
    std::ofstream(swf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string log = folder.File("log.txt");

    std::vector<double> programMs, cairoMs, ratios;
    int32_t run = 0;
    for (auto _ : state) {
        const std::string home = folder.File("run-" + std::to_string(run++));
        const std::string shot = home + "/shot.png";
        std::filesystem::create_directories(home);
        const double programStart = NowMs();
        const int programCode = Run({TALVO_VIEWER_PROGRAM, "--screenshot", shot, "--size", "1280x720", "--timeout", "600", bundle},
                                    {"XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache", "NO_AT_BRIDGE=1"}, log);
        const double program = NowMs() - programStart;
        const double cairoStart = NowMs();
        const int cairoCode = Run({self, bench::kDrawVariedArtFlag, swf, home + "/cairo.png"}, {}, log);
        const double cairo = NowMs() - cairoStart;
        if (programCode != 0 || cairoCode != 0 || !std::filesystem::exists(shot)) {
            std::ifstream in(log);
            std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
            state.SkipWithError("a run failed: its output is above");
            return;
        }
        programMs.push_back(program);
        cairoMs.push_back(cairo);
        ratios.push_back(program / cairo);
        std::filesystem::remove_all(home + "/cache");
    }
    state.counters["process_ms"] = Median(programMs);
    state.counters["cairo_ms"] = Median(cairoMs);
    state.counters["process_to_cairo"] = Median(ratios);
    state.counters["process_to_cairo_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["process_to_cairo_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(ScreenshotAgainstCairoProcess)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace talvo::render
