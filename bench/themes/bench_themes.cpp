// Icon themes offscreen: the staged Adwaita theme laid over the images as at start-up and on
// Apply (goal under 50 ms), and the Themes page filled from ten 2 MB archives (goal under
// 300 ms). A run whose theme does not load, or whose page misses a row, fails instead of
// printing figures.
#include <benchmark/benchmark.h>

#include "qv.h"
#include "themes.h"

#include <QDir>
#include <QtGlobal>
#include <zip.h>

#include <random>
#include <string>

namespace {

using namespace tw::ide;

bool gFailed = false;

void fail(benchmark::State& state, const char* why) {
  gFailed = true;
  state.SkipWithError(why);
}

const QString kInstallation = TW_HOME_DIR "/";

void BM_LoadCurrentTheme(benchmark::State& state) {
  for (auto _ : state) {
    QString current = "Adwaita.zip";
    LoadCurrentTheme(current, kInstallation);
    if (current.isEmpty() || !qv::IsImage(201)) {
      fail(state, "the staged Adwaita theme did not load");
      return;
    }
  }
}
BENCHMARK(BM_LoadCurrentTheme)->Unit(benchmark::kMillisecond);

// Ten archives of 2 MB: the Adwaita theme's entries and a stored block of noise each.
QString tenArchives() {
  static const QString folder = [] {
    const QString root = QDir::tempPath() + "/tw-bench-themes/";
    QDir(root).removeRecursively();
    QDir().mkpath(root + "themes");
    std::mt19937 random(7);
    std::string noise(2 * 1024 * 1024, '\0');
    for (char& c : noise) c = char(random());
    int error = 0;
    zip_t* adwaita = zip_open((kInstallation + "themes/Adwaita.zip").toLocal8Bit().constData(), ZIP_RDONLY, &error);
    for (int n = 0; n < 10 && adwaita; ++n) {
      const QString path = root + "themes/theme" + QString::number(n) + ".zip";
      zip_t* out = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
      for (zip_int64_t i = 0; out && i < zip_get_num_entries(adwaita, 0); ++i) {
        zip_source_t* s = zip_source_zip(out, adwaita, zip_uint64_t(i), 0, 0, -1);
        zip_file_add(out, zip_get_name(adwaita, zip_uint64_t(i), 0), s, 0);
      }
      if (out) {
        const zip_int64_t pad = zip_file_add(out, "noise.bin", zip_source_buffer(out, noise.data(), noise.size(), 0), 0);
        zip_set_file_compression(out, zip_uint64_t(pad), ZIP_CM_STORE, 0);
        zip_close(out);
      }
    }
    if (adwaita) zip_close(adwaita);
    return root;
  }();
  return folder;
}

void BM_FillThemeList(benchmark::State& state) {
  const QString installation = tenArchives();
  qv::OpenWindow(4, 0, 0, 600, 400, "prefs", qv::WindowInvisible);
  qv::ScrollAreaGadget(459, 0, 0, 500, 300, 400, 300);
  qv::CloseGadgetList();
  ThemeList list;
  for (auto _ : state) {
    list.FillThemeList(installation, "", {});
    if (list.Count() != 11) {
      fail(state, "the page did not list the built-in theme and the ten archives");
      return;
    }
  }
  list.FreeThemeList();
  qv::CloseWindow(4);
}
BENCHMARK(BM_FillThemeList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QDir(QDir::tempPath() + "/tw-bench-themes/").removeRecursively();
  return gFailed ? 1 : 0;
}
