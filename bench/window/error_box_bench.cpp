// Speed of an error with a very long field text, from the click to the box on the screen: the
// window reading a field of a million characters into its error text, and the error box
// showing such a text. Each should take a small fraction of a second. The QApplication is made
// by the window benchmark's main (redraw_to_paint_bench.cpp).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWindow>

#include "window/error_box.h"
#include "window/form1.h"

namespace gratings {
namespace {

constexpr int kLength = 1000000;

// `count` characters: `word` repeated, cut to length.
QString Repeated(const QString& word, int count) {
  QString text;
  text.reserve(count + word.size());
  while (text.size() < count) text += word;
  text.truncate(count);
  return text;
}

// "manual draw" with a million characters in the first field, up to the error box's text.
void BM_ReadMillionCharacterField(benchmark::State& state) {
  QString shown;
  TForm1 form([&](QWidget*, const QString&, const QString& text) { shown = text; });
  form.Edit7->setText(Repeated(QStringLiteral("12 "), kLength));
  for (auto _ : state) {
    form.Button1->click();
    benchmark::DoNotOptimize(shown.size());
  }
  if (shown != QStringLiteral("'%1' は数値ではありません.").arg(form.Edit7->text())) {
    state.SkipWithError("unexpected error text");
  }
}
BENCHMARK(BM_ReadMillionCharacterField)->Unit(benchmark::kMillisecond);

// The error box for a conversion error of a million-character text, made, shown until it is
// on the screen, and closed. Argument 1: the text has spaces; 0: it has none.
void BM_ShowMillionCharacterBox(benchmark::State& state) {
  const QString field = Repeated(state.range(0) ? QStringLiteral("1234567 ") : QStringLiteral("7"),
                                 kLength);
  const QString text = QStringLiteral("'%1' は数値ではありません.").arg(field);
  for (auto _ : state) {
    ErrorBox box(nullptr, QStringLiteral("gratings"), text);
    box.show();
    while (box.windowHandle() == nullptr || !box.windowHandle()->isExposed()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    box.accept();
  }
}
BENCHMARK(BM_ShowMillionCharacterBox)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gratings
