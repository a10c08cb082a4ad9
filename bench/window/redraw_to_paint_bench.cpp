// The redraw as the user sees it: from a click on "manual draw" (Button1Click) to the end of the
// picture control's paint event that shows the new figure, in an offscreen QApplication. Read as
// a multiple of BM_RasterFill from the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLatin1String>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include "common/raster_fill_bench.h"
#include "window/form1.h"
#include "window/image.h"

namespace gratings {
namespace {

BENCHMARK(BM_RasterFill);

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Runs the event loop until the control has received another paint event. A paint event is
// handled in full inside processEvents(), so when this returns the picture has been drawn.
void ProcessUntilPainted(const PaintCounter& counter, int painted_before) {
  while (counter.count == painted_before) QCoreApplication::processEvents();
}

void BM_RedrawToPaint(benchmark::State& state) {
  TForm1 form([](QWidget*, const QString&, const QString& text) {
    qFatal("unexpected error box: %s", qPrintable(text));
  });
  PaintCounter counter;
  form.Image1->installEventFilter(&counter);
  form.show();
  ProcessUntilPainted(counter, 0);  // the first picture
  for (auto _ : state) {
    const int before = counter.count;
    form.Button1->click();
    ProcessUntilPainted(counter, before);
  }
}
BENCHMARK(BM_RedrawToPaint)->Unit(benchmark::kMicrosecond);

// Two remarks the offscreen platform makes on every window and at start, which say nothing about
// the benchmark, would stand among its results; every other message is shown as usual.
QtMessageHandler g_default_handler = nullptr;
void QuietOffscreenRemarks(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (message == QLatin1String("This plugin does not support propagateSizeHints()") ||
      message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
    return;
  }
  g_default_handler(type, context, message);
}

}  // namespace
}  // namespace gratings

int main(int argc, char** argv) {
  // Headless: the offscreen platform paints into memory like a real window's backing store.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  gratings::g_default_handler = qInstallMessageHandler(gratings::QuietOffscreenRemarks);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
