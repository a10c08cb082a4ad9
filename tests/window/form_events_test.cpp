// Form1's redraws: what triggers one and how often, the reading of the fields, and the errors.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>

#include "support/form_probe.h"
#include "support/modal_box.h"
#include "window/close_button.h"
#include "window/radio_group.h"

namespace gratings {

namespace {

// How long a window may take to become active on a busy machine.
constexpr int kActivationMs = 30000;

// Gives stray events a chance to arrive before a check that something did NOT happen (such as
// a second redraw). Checks that something did happen wait for it instead.
void Settle() { QTest::qWait(50); }

TFigureParams WithPattern(std::int32_t pattern) {
  TFigureParams params;
  params.Pattern = pattern;
  return params;
}

}  // namespace

class FormEventsTest : public QObject {
  Q_OBJECT

 private slots:
  void StartUpPaintsTheDefaultFigureTwice() {
    FormProbe probe;
    // FormCreate, during construction, before the window is shown.
    QCOMPARE(probe.PaintCount(), 1);
    QVERIFY(!probe.form->isVisible());
    QVERIFY(probe.ShowActive());
    Settle();
    // The first activation.
    QCOMPARE(probe.PaintCount(), 2);
    QCOMPARE(probe.painted.at(0), TFigureParams{});
    QCOMPARE(probe.painted.at(1), TFigureParams{});
    QVERIFY(*probe.PictureCopy() == *ExpectedPicture(TFigureParams{}));
    QVERIFY(probe.error_texts.isEmpty());
  }

  void SaveDialogFolderIsTheCurrentDirectoryAtStartUp() {
    const QString before = QDir::currentPath();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    FormProbe probe;
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(QString::fromStdString(probe.form->SaveDialogInitialDir()),
             QDir(folder.path()).canonicalPath());
  }

  void LaterActivationsDoNotRedraw_data() {
    QTest::addColumn<int>("route");
    QTest::newRow("another window and back") << 0;
    QTest::newRow("a modal dialog closes") << 1;
  }
  void LaterActivationsDoNotRedraw() {
    QFETCH(int, route);
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    Settle();
    QCOMPARE(probe.PaintCount(), 2);
    if (route == 0) {
      QWidget other;
      other.show();
      other.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&other));
      QVERIFY(!form.isActiveWindow());
      form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&form));
    } else {
      QDialog dialog(&form);
      bool dialog_was_active = false;
      // Inside the dialog's own loop: wait for the window system to activate it, then close it.
      QTimer::singleShot(0, &dialog, [&] {
        dialog_was_active = QTest::qWaitFor(
            [&] { return dialog.isActiveWindow() && !form.isActiveWindow(); }, kActivationMs);
        dialog.accept();
      });
      dialog.exec();
      QVERIFY(dialog_was_active);
      // The window system gives the focus back to the window.
      form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    Settle();
    QCOMPARE(probe.PaintCount(), 2);
  }

  void ClosingARealErrorBoxDoesNotRedraw() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    Settle();
    bool box_seen = false;
    probe.on_error = [&](QWidget* parent, const QString& caption, const QString& text) {
      WhenErrorBoxShown([&](ErrorBox* box) {
        // Shown first, activated a moment later by the window system.
        box_seen = QTest::qWaitFor(
            [&] { return box->isActiveWindow() && !form.isActiveWindow(); }, kActivationMs);
      });
      ShowErrorBox(parent, caption, text);
    };
    // A period of 0 stops the drawing with an error after the painter was called.
    form.Edit12->setText("0");
    form.Button1->click();
    QVERIFY(box_seen);
    // The window system gives the focus back to the window.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Settle();
    // The click's redraw only; closing the box reactivated the window without another.
    QCOMPARE(probe.PaintCount(), 3);
    QCOMPARE(probe.error_texts.size(), 1);
  }

  void ManualDrawRedrawsWithTheFieldsValues() {
    FormProbe probe;
    TForm1& form = *probe.form;
    const QList<QPair<QLineEdit*, const char*>> texts = {
        {form.Edit7, "11"},   {form.Edit8, "200"}, {form.Edit10, "13"}, {form.Edit11, "$f0"},
        {form.Edit9, "6"},    {form.Edit12, "-40"}, {form.Edit1, "1"},  {form.Edit3, "2"},
        {form.Edit5, " 120"}, {form.Edit6, "90"},  {form.Edit2, "3"},   {form.Edit4, "4"},
    };
    for (const auto& [field, text] : texts) field->setText(QString::fromLatin1(text));
    form.RadioGroup1->SetItemIndex(kPatternHorizontal);
    form.Button1->click();
    QCOMPARE(probe.PaintCount(), 2);
    const TFigureParams expected{.Pattern = kPatternHorizontal,
                                 .InsetLow = 11,
                                 .InsetHigh = 200,
                                 .SurroundLow = 13,
                                 .SurroundHigh = 240,
                                 .InsetPeriod = 6,
                                 .SurroundPeriod = -40,
                                 .Radius = 120,
                                 .Background = 90};
    QCOMPARE(probe.painted.back(), expected);
    QVERIFY(*probe.PictureCopy() == *ExpectedPicture(expected));
  }

  // Every field bad, each with its own text: the error names them one by one in the reading
  // order as each is put right, and nothing is painted until all are.
  void FieldsAreReadInOrderAndTheFirstBadOneIsReported() {
    FormProbe probe;
    TForm1& form = *probe.form;
    const QList<QLineEdit*> reading_order = {form.Edit7, form.Edit8, form.Edit10, form.Edit11,
                                             form.Edit9, form.Edit12, form.Edit1, form.Edit3,
                                             form.Edit5, form.Edit6, form.Edit2,  form.Edit4};
    for (QLineEdit* field : reading_order) field->setText(field->objectName() + " bad");
    const auto picture_before = probe.PictureCopy();
    for (QLineEdit* field : reading_order) {
      form.Button1->click();
      QCOMPARE(probe.error_texts.size(), 1);
      QCOMPARE(probe.error_texts.takeFirst(),
               QStringLiteral("'%1 bad' は数値ではありません.").arg(field->objectName()));
      QCOMPARE(probe.PaintCount(), 1);
      QVERIFY(*probe.PictureCopy() == *picture_before);
      field->setText("7");
    }
    form.Button1->click();
    QVERIFY(probe.error_texts.isEmpty());
    QCOMPARE(probe.PaintCount(), 2);
  }

  void BadTextsAreQuotedExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << QStringLiteral("'' は数値ではありません.");
    QTest::newRow("trailing blank") << "12 " << QStringLiteral("'12 ' は数値ではありません.");
    QTest::newRow("letters") << "abc" << QStringLiteral("'abc' は数値ではありません.");
    QTest::newRow("full-width digit")
        << QStringLiteral("１") << QStringLiteral("'１' は数値ではありません.");
  }
  void BadTextsAreQuotedExactly() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    FormProbe probe;
    probe.form->Edit4->setText(text);  // an unused field stops the redraw all the same
    probe.form->Button1->click();
    QCOMPARE(probe.error_texts, QStringList{shown});
    QCOMPARE(probe.PaintCount(), 1);
  }

  // Invisible characters pasted into a field stay in it, and the redraw converts the text with
  // them: it is no number, and the error quotes it exactly, invisible characters included.
  void PastedInvisibleCharactersReachTheConversion_data() {
    // QStringView keeps a leading U+FEFF, which QString::fromUtf16 would take as a byte order
    // mark and drop.
    QTest::addColumn<QString>("text");
    QTest::newRow("leading byte order mark") << QStringView(u"\uFEFF12").toString();
    QTest::newRow("two leading byte order marks") << QStringView(u"\uFEFF\uFEFF12").toString();
    QTest::newRow("trailing byte order mark") << QStringView(u"12\uFEFF").toString();
    QTest::newRow("zero width space") << QStringView(u"1\u200B2").toString();
    QTest::newRow("word joiner") << QStringView(u"\u206012").toString();
    QTest::newRow("soft hyphen") << QStringView(u"\u00AD12").toString();
    QTest::newRow("left-to-right mark") << QStringView(u"\u200E12").toString();
    QTest::newRow("right-to-left override") << QStringView(u"\u202E12345").toString();
  }
  void PastedInvisibleCharactersReachTheConversion() {
    QFETCH(QString, text);
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    const int paints = probe.PaintCount();
    QApplication::clipboard()->setText(text);
    form.Edit5->setFocus();
    form.Edit5->selectAll();
    QTest::keySequence(form.Edit5, QKeySequence::Paste);
    QCOMPARE(form.Edit5->text(), text);

    QTest::keyClick(form.Edit5, Qt::Key_Return);
    QCOMPARE(probe.error_texts, QStringList{"'" + text + "' は数値ではありません."});
    QCOMPARE(probe.PaintCount(), paints);
    QCOMPARE(form.Edit5->text(), text);
  }

  void ErrorBoxIsCaptionedWithTheApplicationTitle() {
    FormProbe probe;
    probe.form->Edit5->setText("x");
    probe.form->Button1->click();
    // The rule applied to this test's program file, window_form_events_test.
    QCOMPARE(probe.error_captions, QStringList{QStringLiteral("window_form_events_test")});
  }

  void DrawingErrorKeepsWhatWasPainted() {
    FormProbe probe;
    TForm1& form = *probe.form;
    form.Edit6->setText("7");
    form.Edit12->setText("0");  // surround period 0: stops right after the background
    form.Button1->click();
    QCOMPARE(probe.error_texts, QStringList{QStringLiteral("不正な浮動小数点数演算命令.")});
    const auto background = std::make_unique<Raster>();
    std::fill(background->Bytes(), background->Bytes() + Raster::kByteCount, std::uint8_t{7});
    QVERIFY(*probe.PictureCopy() == *background);
    // The program goes on: the next good redraw paints normally.
    form.Edit12->setText("32");
    form.Button1->click();
    QCOMPARE(probe.error_texts.size(), 1);
    TFigureParams expected;
    expected.Background = 7;
    QVERIFY(*probe.PictureCopy() == *ExpectedPicture(expected));
  }

  void ChangingThePatternRedrawsOnce() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    Settle();
    QTest::mouseClick(form.RadioGroup1->Item(0), Qt::LeftButton);
    QCOMPARE(form.RadioGroup1->ItemIndex(), kPatternPlaid);
    QCOMPARE(probe.PaintCount(), 3);
    QCOMPARE(probe.painted.back(), WithPattern(kPatternPlaid));
    QVERIFY(*probe.PictureCopy() == *ExpectedPicture(WithPattern(kPatternPlaid)));
    // The selected item again: nothing.
    QTest::mouseClick(form.RadioGroup1->Item(0), Qt::LeftButton);
    QCOMPARE(probe.PaintCount(), 3);
    QTest::mouseClick(form.RadioGroup1->Item(2), Qt::LeftButton);
    QCOMPARE(probe.PaintCount(), 4);
    QCOMPARE(probe.painted.back(), WithPattern(kPatternHorizontal));
    QVERIFY(probe.error_texts.isEmpty());
  }

  void ChangingThePatternWithABadFieldKeepsTheSelectionAndThePicture() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    Settle();
    const auto picture_before = probe.PictureCopy();
    form.Edit3->setText("1.5");
    QTest::mouseClick(form.RadioGroup1->Item(0), Qt::LeftButton);
    QCOMPARE(form.RadioGroup1->ItemIndex(), kPatternPlaid);
    QCOMPARE(probe.error_texts, QStringList{QStringLiteral("'1.5' は数値ではありません.")});
    QCOMPARE(probe.PaintCount(), 2);
    QVERIFY(*probe.PictureCopy() == *picture_before);
  }

  void ClosingAsksNothing() {
    FormProbe probe;
    QVERIFY(probe.ShowActive());
    // The close box, Alt+F4 and the system menu's Close all ask the window to close.
    QVERIFY(probe.form->close());
    QVERIFY(!probe.form->isVisible());
    QVERIFY(probe.error_texts.isEmpty());
  }

  void TheCloseButtonClosesTheWindow() {
    FormProbe probe;
    QVERIFY(probe.ShowActive());
    QTest::mouseClick(probe.form->BitBtn1, Qt::LeftButton);
    QVERIFY(!probe.form->isVisible());
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::FormEventsTest)
#include "form_events_test.moc"
