#include "window/error_box.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/error_box_text.h"

namespace gratings {
namespace {

// Texts longer than this are not measured line by line: they fill the largest area anyway,
// and measuring them would cost as much as laying them out.
constexpr qsizetype kMeasuredLength = 20000;
// Characters taken from each end of a long text for its one-line view.
constexpr qsizetype kSummaryEnd = 300;

constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

// A text as shown, with the isolates added around its outside text.
struct ShownText {
  QString text;
  // The positions in `text` of the characters added, in order; every other character is the
  // next character of the text as given.
  std::vector<qsizetype> added;

  // The position in the text as given that `shown` (a position in `text`) stands for.
  qsizetype Given(qsizetype shown) const {
    return shown - (std::lower_bound(added.begin(), added.end(), shown) - added.begin());
  }
};

// A range [begin, end) of a text.
struct Range {
  qsizetype begin;
  qsizetype end;
};

bool OpensIsolate(QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; }

// `text` with each of `outside` (in order, apart) isolated, so that whatever it holds shows in
// its own direction and leaves the program's words around it in theirs: first strong isolate
// before it, pop directional isolate after it, and the isolates it opens itself closed there
// too. A pop directional isolate of its own that would close the added one, and every
// paragraph separator in it (which ends all isolates), is followed by a new first strong
// isolate, so the outside text stays isolated to its end.
ShownText Isolated(const QString& text, const std::vector<Range>& outside) {
  ShownText shown;
  shown.text.reserve(text.size() + 2);
  const auto add = [&](QChar c) {
    shown.added.push_back(shown.text.size());
    shown.text += c;
  };
  qsizetype at = 0;
  for (const Range& range : outside) {
    shown.text += QStringView(text).mid(at, range.begin - at);
    add(kFirstStrongIsolate);
    int opened = 0;  // the isolates the outside text opened and has not closed
    for (qsizetype i = range.begin; i < range.end; ++i) {
      const QChar c = text.at(i);
      if (c.direction() == QChar::DirB) {
        for (; opened > 0; --opened) add(kPopDirectionalIsolate);
        add(kPopDirectionalIsolate);
        shown.text += c;
        add(kFirstStrongIsolate);
        continue;
      }
      shown.text += c;
      if (OpensIsolate(c)) {
        ++opened;
      } else if (c == kPopDirectionalIsolate) {
        if (opened > 0) {
          --opened;
        } else {
          add(kFirstStrongIsolate);  // it closed the added one
        }
      }
    }
    for (; opened > 0; --opened) add(kPopDirectionalIsolate);
    add(kPopDirectionalIsolate);
    at = range.end;
  }
  shown.text += QStringView(text).mid(at);
  return shown;
}

// Where the outside text lies in an error box text, if it holds one
// (runtime/error_box_text.h), in UTF-16 positions.
std::vector<Range> OutsideText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const std::optional<QuotedText> quoted =
      QuotedTextIn(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  if (!quoted) return {};
  // The words around the outside text are the program's own, well-formed UTF-8.
  const qsizetype before =
      QString::fromUtf8(bytes.constData(), qsizetype(quoted->words_before)).size();
  const qsizetype after =
      QString::fromUtf8(bytes.constData() + bytes.size() - qsizetype(quoted->words_after),
                        qsizetype(quoted->words_after))
          .size();
  return {{before, text.size() - after}};
}

// The read-only area that holds the text, with the size worked out for it. What is copied from
// it is the text as given: the isolates added for showing it are left out.
class SizedTextArea final : public QPlainTextEdit {
 public:
  explicit SizedTextArea(QWidget* parent) : QPlainTextEdit(parent) {}
  void SetSizeHint(QSize hint) {
    hint_ = hint;
    updateGeometry();
  }
  QSize sizeHint() const override { return hint_; }
  QSize minimumSizeHint() const override {
    const QFontMetrics metrics(font());
    return {std::min(hint_.width(), 10 * metrics.averageCharWidth()),
            std::min(hint_.height(), 3 * metrics.lineSpacing())};
  }
  // The text as given, and as shown.
  void SetTexts(const QString& given, ShownText shown) {
    given_ = given;
    shown_ = std::move(shown);
  }
  const QString& Shown() const { return shown_.text; }

 protected:
  QMimeData* createMimeDataFromSelection() const override {
    const QTextCursor cursor = textCursor();
    const qsizetype begin = shown_.Given(cursor.selectionStart());
    const qsizetype end = shown_.Given(cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(given_.mid(begin, end - begin));
    return data;
  }

 private:
  QSize hint_;
  QString given_;
  ShownText shown_;
};

// Words longer than this are wrapped anywhere, like the rest of the text. Wrapping a text at
// word boundaries where it can and anywhere where it must costs time in proportion to the
// length of its longest word for every line, which for a text of a million characters without
// a space is minutes.
constexpr qsizetype kLongestWord = 200;

// Between words, or anywhere when the text holds a word longer than kLongestWord.
QTextOption::WrapMode WrapModeFor(const QString& text) {
  qsizetype word = 0;
  for (const QChar c : text) {
    word = c.isSpace() ? 0 : word + 1;
    if (word > kLongestWord) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// The text's lines as the area breaks them: at every line feed, carriage return and paragraph
// separator.
QStringList Paragraphs(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text.split(QLatin1Char('\n'));
}

// The height of `text` wrapped at `width` in `font`, or `limit` if it is taller than that.
int WrappedHeight(const QString& text, const QFont& font, QTextOption::WrapMode wrap, int width,
                  int limit) {
  QTextOption option;
  option.setWrapMode(wrap);
  qreal height = 0;
  for (const QString& paragraph : Paragraphs(text)) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      height += line.height();
      if (height > limit) break;
    }
    layout.endLayout();
    if (height > limit) return limit;
  }
  return static_cast<int>(height + 0.999);
}

// The width of the text's longest line, or `limit` if it is wider than that.
int NaturalWidth(const QString& text, const QFontMetrics& metrics, int limit) {
  int widest = 0;
  for (const QString& paragraph : Paragraphs(text)) {
    widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    if (widest >= limit) return limit;
  }
  return widest;
}

// One line for the label: control characters and line breaks become spaces.
QString OnOneLine(QString text) {
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = QLatin1Char(' ');
  }
  return text;
}

// The start and the end of `text` on one line, as much of each as half of `width` holds, with
// the middle left out (an ellipsis in its place), and the parts of `outside` in sight isolated
// as in the area.
QString StartAndEnd(const QString& text, const std::vector<Range>& outside,
                    const QFontMetrics& metrics, int width) {
  const qsizetype length = text.size();
  const auto shown = [&](qsizetype start, qsizetype end) {
    // The first `start` and the last `end` characters, with an ellipsis between them when they
    // leave anything out.
    const bool whole = start + end >= length;
    if (whole) end = length - start;
    QString line = OnOneLine(text.left(start));
    if (!whole) line += QChar(0x2026);
    line += OnOneLine(text.right(end));
    std::vector<Range> parts;
    for (const Range& range : outside) {
      if (range.begin < start) parts.push_back({range.begin, std::min(range.end, start)});
    }
    const qsizetype shift = line.size() - length;  // of the positions in the end part
    for (const Range& range : outside) {
      const qsizetype from = std::max(range.begin, length - end);
      if (from < range.end) {
        parts.push_back({from + shift, range.end + shift});
      }
    }
    return Isolated(line, parts).text;
  };
  // Never split a character that takes two code units.
  const auto start_of = [&](qsizetype count) {
    return count > 0 && count < length && text.at(count - 1).isHighSurrogate() ? count - 1
                                                                                : count;
  };
  const auto end_of = [&](qsizetype count) {
    return count > 0 && count < length && text.at(length - count).isLowSurrogate() ? count - 1
                                                                                  : count;
  };
  if (length <= 2 * kSummaryEnd && metrics.horizontalAdvance(shown(length, 0)) <= width) {
    return shown(length, 0);
  }
  // The most characters from each end that fit, at most kSummaryEnd each.
  qsizetype fits = 0;
  qsizetype low = 1;
  qsizetype high = std::min(kSummaryEnd, (length - 1) / 2);
  while (low <= high) {
    const qsizetype count = (low + high) / 2;
    if (metrics.horizontalAdvance(shown(start_of(count), end_of(count))) <= width) {
      fits = count;
      low = count + 1;
    } else {
      high = count - 1;
    }
  }
  return shown(start_of(fits), end_of(fits));
}

// Sizes the area that shows `text` (its `outside` ranges quoted) to the text's own size, within
// a part of the screen, so that the whole box, with its icon, frame and OK button, fits on the
// screen; a text too long for that scrolls, and `summary` shows both its ends. The area's text
// width is its width less the document's margins (and a little for the cursor); its height is
// that of the lines and the margins.
void FitTextArea(SizedTextArea* area, QLabel* summary, const QWidget* parent, const QString& text,
                 const std::vector<Range>& outside) {
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  const QFontMetrics metrics(area->font());
  const int margins = static_cast<int>(area->document()->documentMargin() * 2);
  const int width_slack = margins + 8;
  const int height_slack = margins + 2;
  const int widest = std::min(available.width() / 2, 60 * metrics.averageCharWidth());
  const int tallest = available.height() / 2;
  const QString& shown_text = area->Shown();
  const bool measured = shown_text.size() <= kMeasuredLength;
  const int text_width =
      measured ? NaturalWidth(shown_text, metrics, widest - width_slack) : widest - width_slack;
  const int width =
      std::max(text_width + width_slack, std::min(widest, 20 * metrics.averageCharWidth()));
  const int text_height =
      measured ? WrappedHeight(shown_text, area->font(), area->wordWrapMode(),
                               width - width_slack, tallest - height_slack)
               : tallest - height_slack;
  area->SetSizeHint(QSize(width, text_height + height_slack));
  if (text_height + height_slack >= tallest) {
    // Too long to be seen whole: it scrolls, and the line above shows both its ends.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    summary->setText(StartAndEnd(text, outside, summary->fontMetrics(), width));
    summary->show();
  }
}

}  // namespace

ErrorBox::ErrorBox(QWidget* parent, const QString& caption, const QString& text)
    : QDialog(parent), text_(text) {
  setWindowTitle(caption);
  setWindowModality(Qt::ApplicationModal);
  setObjectName(QStringLiteral("ErrorBox"));

  icon_ = new QLabel(this);
  const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon_->setPixmap(style()
                       ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                       .pixmap(QSize(icon_size, icon_size), devicePixelRatio()));
  icon_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  summary_ = new QLabel(this);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  summary_->hide();

  // The outside text a message quotes (a field's text, a file name) is shown isolated, so that
  // directional controls in it (a right-to-left override) cannot reorder the program's words.
  const std::vector<Range> outside = OutsideText(text);
  auto* area = new SizedTextArea(this);
  area->SetTexts(text, Isolated(text, outside));
  text_area_ = area;
  text_area_->setReadOnly(true);
  text_area_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_area_->setFrameShape(QFrame::NoFrame);
  text_area_->setWordWrapMode(WrapModeFor(area->Shown()));
  text_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_area_->setContextMenuPolicy(Qt::DefaultContextMenu);
  // On the box's own background, like the text of any message box.
  QPalette palette = text_area_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  text_area_->setPalette(palette);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setCenterButtons(style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon_, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(summary_, 0, 1);
  grid->addWidget(text_area_, 1, 1);
  grid->addWidget(buttons, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);

  FitTextArea(area, summary_, parent, text, outside);
  ok_->setFocus();
}

void ErrorBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The text goes in once the area has its final width, so that it is laid out only once: for
  // a text of a million characters that is most of the time the box takes to show.
  const QString& shown = static_cast<SizedTextArea*>(text_area_)->Shown();
  if (text_area_->document()->isEmpty() && !shown.isEmpty()) text_area_->setPlainText(shown);
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text) {
  ErrorBox box(parent, caption, text);
  box.exec();
}

}  // namespace gratings
