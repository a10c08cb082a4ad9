// Form1's layout: every control's place, size, text and name, the fonts, the menu, the window's
// own geometry, scrolling, and the tab order.
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>

#include "support/form_probe.h"
#include "window/close_button.h"
#include "window/door_glyph.h"
#include "window/radio_group.h"

namespace gratings {

namespace {

// Compares the built form with fixed expectations: a table of controls with their rectangles and
// texts, and literal values for the window, menu, fonts and tab order. Tests that walk the table
// look widgets up by object name, so a renamed control fails there. Table positions count from the
// page's corner below the menu bar, while widgets are mapped to window coordinates, so the bar's
// height has to be taken off before the two are compared. A null text marks the picture. Each test
// builds its own FormProbe; those that depend on window geometry, focus or visible scroll bars
// show it first.
struct Placed {
  const char* name;
  int left, top, width, height;
  const char* text;  // caption, initial text or group caption
  bool impact;       // Impact (or its stand-in) rather than the window font
};

// The layout, in reading order.
const Placed kLayout[] = {
    {"Button2", 9, 84, 96, 33, "manual save", true},
    {"RadioGroup1", 16, 288, 81, 105, "pattern", false},
    {"BitBtn1", 20, 444, 73, 45, "閉じる(&C)", false},
    {"Image1", 108, 0, 500, 500, nullptr, false},
    {"Label5", 660, 4, 82, 20, "lightghtness", true},
    {"Label8", 624, 32, 33, 20, "inset", true},
    {"Edit7", 688, 28, 41, 28, "0", true},
    {"Label3", 732, 32, 5, 20, "-", true},
    {"Edit8", 740, 28, 41, 28, "255", true},
    {"Label9", 616, 64, 60, 20, "surround", true},
    {"Edit10", 688, 60, 41, 28, "0", true},
    {"Label10", 732, 64, 5, 20, "-", true},
    {"Edit11", 740, 60, 41, 28, "255", true},
    {"Label1", 628, 108, 78, 20, "background", true},
    {"Edit6", 712, 104, 41, 28, "255", true},
    {"Label7", 648, 140, 60, 20, "surround", true},
    {"Edit2", 712, 136, 41, 28, "0", true},
    {"Label4", 672, 172, 33, 20, "inset", true},
    {"Edit4", 712, 168, 41, 28, "50", true},
    {"Edit1", 740, 232, 41, 28, "240", true},
    {"Edit3", 740, 260, 41, 28, "190", true},
    {"Label2", 660, 308, 6, 20, "r", true},
    {"Edit5", 672, 308, 41, 28, "100", true},
    {"Button1", 648, 356, 97, 33, "manual draw", true},
    {"Label6", 664, 404, 70, 20, "periodicity", true},
    {"Label11", 668, 432, 33, 20, "inset", true},
    {"Edit9", 712, 428, 41, 28, "4", true},
    {"Label12", 640, 464, 60, 20, "surround", true},
    {"Edit12", 712, 460, 41, 28, "32", true},
};

// A group box keeps its caption in title and has no "text" property. The labels, fields and
// buttons do have one, so a single property read serves them without a cast for each class.
QString TextOf(const QWidget* widget) {
  if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  return widget->property("text").toString();
}

}  // namespace

class FormLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsStandWhereTheLayoutPutsThem() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    for (const Placed& p : kLayout) {
      // findChild searches the whole tree below the form, so it finds controls nested inside the
      // scroll area or in another widget.
      auto* widget = form.findChild<QWidget*>(QString::fromLatin1(p.name));
      QVERIFY2(widget != nullptr, p.name);
      // Client coordinates: below the menu bar.
      const QRect in_window(widget->mapTo(&form, QPoint(0, 0)), widget->size());
      // Takes the menu bar off again: Button2, at top 84 in the table, stands at 84 + 19 = 103 in
      // the window and is moved back to 84.
      QCOMPARE(in_window.translated(0, -TForm1::kMenuBarHeight),
               QRect(p.left, p.top, p.width, p.height));
      // The close button's caption is Japanese, so table texts are read as UTF-8. An ampersand
      // that marks a mnemonic is still part of the text property and is compared too.
      if (p.text != nullptr) QCOMPARE(TextOf(widget), QString::fromUtf8(p.text));
      // Asks only whether the widget or a parent below the form is hidden; being scrolled out of
      // sight does not count.
      QVERIFY2(widget->isVisibleTo(&form), p.name);
    }
    // The fields the layout table names are the fields the form holds.
    QCOMPARE(form.Edit7->objectName(), QStringLiteral("Edit7"));
    QCOMPARE(form.Image1->objectName(), QStringLiteral("Image1"));
  }

  void PatternGroupHoldsThreeItemsWithVerticalSelected() {
    FormProbe probe;
    QVERIFY(probe.ShowActive());
    TRadioGroup* group = probe.form->RadioGroup1;
    QCOMPARE(group->Count(), 3);
    QCOMPARE(group->Item(0)->text(), QStringLiteral("plaid"));
    QCOMPARE(group->Item(1)->text(), QStringLiteral("vertical"));
    QCOMPARE(group->Item(2)->text(), QStringLiteral("horizontal"));
    QCOMPARE(group->ItemIndex(), 1);
    QVERIFY(group->Item(1)->isChecked());
    // One column, evenly spaced, each item wide enough for its whole text.
    const int step = group->Item(1)->y() - group->Item(0)->y();
    QVERIFY(step > 0);
    // The two gaps may differ by one pixel from rounding: 25 and 26 pass, 25 and 27 do not.
    QVERIFY(qAbs(group->Item(2)->y() - group->Item(1)->y() - step) <= 1);
    for (int i = 0; i < 3; ++i) {
      QRadioButton* item = group->Item(i);
      QCOMPARE(item->x(), group->Item(0)->x());
      // The whole text is drawn inside the item, and the item inside the group's frame.
      QStyleOptionButton option;
      // initFrom copies the item's state, rectangle and font metrics but not its text, which is
      // therefore set by hand. The style then tells where the text starts, to the right of the
      // round indicator.
      option.initFrom(item);
      option.text = item->text();
      const QRect text_area =
          item->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, item);
      // Start of the text plus its advance must stay within the item: a text 50 wide starting at
      // 20 needs an item at least 70 wide.
      QVERIFY2(text_area.left() + item->fontMetrics().horizontalAdvance(item->text()) <=
                   item->width(),
               qPrintable(item->text()));
      QVERIFY(item->geometry().left() > 0);
      // right() is the last column inside a rectangle, not the one after it. In a group 81 wide
      // the last column is 80, so an item may reach 79 at most, which leaves the frame's column
      // free; the bottom edge works the same way.
      QVERIFY(item->geometry().right() < group->width() - 1);
      QVERIFY(item->geometry().bottom() < group->height() - 1);
    }
  }

  void MenuHasTheFileMenuWithTwoSaveItemsAndNoKeys() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QCOMPARE(form.menuBar(), form.MainMenu1);
    QCOMPARE(form.MainMenu1->objectName(), QStringLiteral("MainMenu1"));
    const QList<QAction*> entries = form.MainMenu1->actions();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0)->menu(), form.file1);
    QCOMPARE(form.file1->objectName(), QStringLiteral("file1"));
    QCOMPARE(form.file1->title(), QStringLiteral("ファイル"));
    const QList<QAction*> items = form.file1->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0), form.save1);
    QCOMPARE(items.at(1), form.saveas1);
    QCOMPARE(form.save1->objectName(), QStringLiteral("save1"));
    QCOMPARE(form.saveas1->objectName(), QStringLiteral("saveas1"));
    QCOMPARE(form.save1->text(), QStringLiteral("上書き保存"));
    QCOMPARE(form.saveas1->text(), QStringLiteral("名前を付けて保存"));
    // Keys can come from a shortcut or from an ampersand in the text, so both are checked. The
    // first entry is the action that stands for the file menu in the menu bar.
    for (QAction* action : {entries.at(0), form.save1, form.saveas1}) {
      QVERIFY(action->shortcut().isEmpty());
      QVERIFY(QKeySequence::mnemonic(action->text()).isEmpty());
    }
  }

  void WindowHasItsCaptionPositionAndSize() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QVERIFY(probe.ShowActive());
    // Asked for at (-1, 8), and moved onto the screen's room: the frame never starts off it.
    const QRect room = form.screen()->availableGeometry();
    // On a screen whose free area starts at 0, max(-1, 0) expects the frame at x = 0. The top is
    // expected at 8 unchanged, so the free area must not start lower than that.
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(std::max(-1, room.left()), 8));
    QCOMPARE(form.size(), QSize(787, 19 + 512));
    QCOMPARE(form.MainMenu1->geometry(), QRect(0, 0, 787, 19));
    // The viewport has the full 787 by 512, so neither a frame around the scroll area nor scroll
    // bars take room from the page.
    QCOMPARE(form.ScrollArea()->viewport()->size(), QSize(787, 512));
    QVERIFY(!form.ScrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(!form.ScrollArea()->verticalScrollBar()->isVisible());
  }

  void EnlargingLeavesControlsWhereTheyAre() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    QList<QRect> before;
    for (const Placed& p : kLayout) {
      auto* widget = form.findChild<QWidget*>(QString::fromLatin1(p.name));
      // Recorded in table order, so entry i belongs to kLayout[i] in the second loop.
      before << QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
    }
    form.resize(1200, 900);
    // The window system may apply a resize later, so the size is polled before positions are read;
    // read too early, they would prove nothing.
    QTRY_COMPARE(form.size(), QSize(1200, 900));
    for (qsizetype i = 0; i < before.size(); ++i) {
      auto* widget = form.findChild<QWidget*>(QString::fromLatin1(kLayout[i].name));
      QCOMPARE(QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size()), before.at(i));
    }
    QVERIFY(!form.ScrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(!form.ScrollArea()->verticalScrollBar()->isVisible());
  }

  void ShrinkingShowsScrollBarsThatReachEveryControl() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    form.resize(400, 300);
    QTRY_COMPARE(form.size(), QSize(400, 300));
    QScrollArea* area = form.ScrollArea();
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    QTRY_VERIFY(across->isVisible());
    QTRY_VERIFY(down->isVisible());
    // Scrolled to the end, the viewport's far edges are the client area's far edges.
    QCOMPARE(across->maximum() + area->viewport()->width(), TForm1::kClientWidth);
    QCOMPARE(down->maximum() + area->viewport()->height(), TForm1::kClientHeight);
    // Moving the focus onto a control out of view scrolls it into view.
    form.Edit11->setFocus();
    // The focus is moved with Tab and not setFocus because QScrollArea brings a child into view
    // when Tab moves the focus to it. Edit12 starts at 460 on the page, well below a window 300
    // high.
    QTest::keyClick(form.Edit11, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Edit12);
    // In viewport coordinates the visible part is simply the viewport's own rectangle, and
    // contains() asks for the whole field to lie in it.
    const QRect shown(form.Edit12->mapTo(area->viewport(), QPoint(0, 0)), form.Edit12->size());
    QVERIFY(area->viewport()->rect().contains(shown));
  }

  void FontsAreTheWindowFontAndImpactOrTheirStandIns() {
    FormProbe probe;
    TForm1& form = *probe.form;
    for (const Placed& p : kLayout) {
      auto* widget = form.findChild<QWidget*>(QString::fromLatin1(p.name));
      if (p.text == nullptr) continue;  // the picture has no text
      const QFont font = widget->font();
      QVERIFY2(!font.italic(), p.name);
      // QFontInfo describes the font actually matched, not the one asked for, so a substitute of
      // another size would fail here. Texts marked impact are checked by size and slant only, not
      // by family.
      QCOMPARE(QFontInfo(font).pixelSize(), p.impact ? 16 : 12);
      if (!p.impact) {
        const QString family = QFontInfo(font).family();
        // The first two are the Japanese and the English family name of one font; which of them is
        // reported can depend on the system.
        QVERIFY2(family == QStringLiteral("ＭＳ Ｐゴシック") || family == "MS PGothic" ||
                     family == QStringLiteral("IPAPGothic"),
                 qPrintable(family));
      }
    }
    QCOMPARE(QFontInfo(form.font()).pixelSize(), 12);
  }

  void TextsFitTheirControls() {
    FormProbe probe;
    TForm1& form = *probe.form;
    for (QLabel* label : form.findChildren<QLabel*>()) {
      // Measures the drawn ink, since the advance also counts blank space after the last glyph,
      // which may run past a narrow label unseen.
      const QRect ink = label->fontMetrics().tightBoundingRect(label->text());
      QVERIFY2(ink.right() < label->width(), qPrintable(label->objectName()));
      QVERIFY2(label->fontMetrics().height() <= label->height() + 1,
               qPrintable(label->objectName()));
    }
    for (QPushButton* button : {form.Button1, form.Button2}) {
      const int text = button->fontMetrics().horizontalAdvance(button->text());
      // Eight pixels are kept for the button's edges: Button2 is 96 wide, so its text may take 88.
      QVERIFY2(text + 8 <= button->width(), qPrintable(button->objectName()));
    }
    // The glyph, a gap of 4 and the caption have to fit side by side. The caption is measured
    // without its ampersand, which is not drawn.
    const int close_content =
        kDoorGlyphSize + 4 + form.BitBtn1->fontMetrics().horizontalAdvance("閉じる(C)");
    QVERIFY(close_content <= form.BitBtn1->width());
    for (QLineEdit* field : form.findChildren<QLineEdit*>()) {
      // The fields in the table are 41 wide, so this sample has to measure less than 41 in the
      // field's font.
      QVERIFY(field->fontMetrics().horizontalAdvance("-2147") < field->width());
    }
  }

  void JapaneseTextsHaveGlyphsInTheirFonts() {
    FormProbe probe;
    TForm1& form = *probe.form;
    const QList<QPair<QString, QFont>> texts = {
        {form.file1->title(), form.MainMenu1->font()},
        {form.save1->text(), form.file1->font()},
        {form.saveas1->text(), form.file1->font()},
        {QStringLiteral("閉じる(C)"), form.BitBtn1->font()},
    };
    for (const auto& [text, font] : texts) {
      const QFontMetrics metrics(font);
      // Goes by code points and not UTF-16 units, so a character stored as a surrogate pair would
      // be looked up as one.
      for (const char32_t c : text.toUcs4()) {
        QVERIFY2(metrics.inFontUcs4(c), qPrintable(text));
      }
    }
  }

  void CloseButtonShowsTheDoorGlyphWithAGreyedTwin() {
    FormProbe probe;
    TCloseButton* close = probe.form->BitBtn1;
    QCOMPARE(close->iconSize(), QSize(18, 18));
    const QImage normal = close->icon().pixmap(QSize(18, 18), QIcon::Normal).toImage();
    const QImage greyed = close->icon().pixmap(QSize(18, 18), QIcon::Disabled).toImage();
    // The loops below read fixed coordinates from 0 to 17 in both images and depend on this size.
    QCOMPARE(normal.size(), QSize(18, 18));
    bool has_green = false, greyed_is_grey = true;
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < 18; ++x) {
        const QColor c = normal.pixelColor(x, y);
        // Asks for an opaque pixel whose green is more than twice both red and blue: (0, 128, 0)
        // counts, (100, 150, 100) does not, as 150 is below 200.
        if (c.alpha() == 255 && c.green() > 2 * c.red() && c.green() > 2 * c.blue()) {
          has_green = true;
        }
        const QColor g = greyed.pixelColor(x, y);
        // Fully transparent pixels are skipped, since their colour is never seen; in the others
        // the three channels must be equal.
        if (g.alpha() > 0 && (g.red() != g.green() || g.green() != g.blue())) {
          greyed_is_grey = false;
        }
      }
    }
    QVERIFY(has_green);  // the exit light
    QVERIFY(greyed_is_grey);
    QVERIFY(normal != greyed);
    QVERIFY(!close->isDefault());
    QVERIFY(!close->autoDefault());
  }

  void TabVisitsTheControlsInOrderAndWrapsBothWays() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    // The group appears as Item(1) alone, the item selected at the start, because Tab stops only
    // there.
    const QList<QWidget*> order = {
        form.Button1, form.BitBtn1, form.Edit2, form.Edit4,  form.Edit6,
        form.Button2, form.Edit1,   form.Edit3, form.Edit5,  form.RadioGroup1->Item(1),
        form.Edit7,   form.Edit8,   form.Edit9, form.Edit10, form.Edit11,
        form.Edit12};
    QCOMPARE(QApplication::focusWidget(), form.Button1);  // the first focus
    for (qsizetype i = 1; i <= order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      // With 16 entries, i runs from 1 to 16, and 16 % 16 = 0 expects Button1 again, which proves
      // the wrap.
      QCOMPARE(QApplication::focusWidget(), order.at(i % order.size()));
    }
    // Starts from Button1, where the first loop ended, so the first step back must wrap to Edit12
    // at index 15; the last one lands on Button1.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(QApplication::focusWidget(), order.at(i));
    }
  }
};

}  // namespace gratings

// The tests need a QApplication because they build real widgets; this main creates it before
// running them.
QTEST_MAIN(gratings::FormLayoutTest)
#include "form_layout_test.moc"
