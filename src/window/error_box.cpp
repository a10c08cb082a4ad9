#include "window/error_box.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace gratings {
namespace {

// Texts longer than this are not measured line by line: they fill the largest area anyway,
// and measuring them would cost as much as laying them out.
constexpr qsizetype kMeasuredLength = 20000;
// Characters taken from each end of a long text for its one-line view.
constexpr qsizetype kSummaryEnd = 300;

// The read-only area that holds the text, with the size worked out for it.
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

 private:
  QSize hint_;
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

// The start and the end of `text`, as much of each as half of `width` holds, with the middle
// left out.
QString StartAndEnd(const QString& text, const QFontMetrics& metrics, int width) {
  QString ends = text;
  if (text.size() > 2 * kSummaryEnd) {
    QString start = text.left(kSummaryEnd);
    QString end = text.right(kSummaryEnd);
    // Never split a character that takes two code units.
    if (start.back().isHighSurrogate()) start.chop(1);
    if (end.front().isLowSurrogate()) end.remove(0, 1);
    ends = start + end;
  }
  return metrics.elidedText(OnOneLine(ends), Qt::ElideMiddle, width);
}

}  // namespace

ErrorBox::ErrorBox(QWidget* parent, const QString& caption, const QString& text)
    : QDialog(parent) {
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

  auto* area = new SizedTextArea(this);
  text_area_ = area;
  text_area_->setReadOnly(true);
  text_area_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_area_->setFrameShape(QFrame::NoFrame);
  const QTextOption::WrapMode wrap = WrapModeFor(text);
  text_area_->setWordWrapMode(wrap);
  text_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_area_->setContextMenuPolicy(Qt::DefaultContextMenu);
  // On the box's own background, like the text of any message box.
  QPalette palette = text_area_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  text_area_->setPalette(palette);
  text_ = text;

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

  // The area's size: the text's own, within a part of the screen, so that the whole box, with
  // its icon, frame and OK button, fits on the screen. The area's text width is its width less
  // the document's margins (and a little for the cursor); its height is that of the lines and
  // the margins.
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  const QFontMetrics metrics(text_area_->font());
  const int margins = static_cast<int>(text_area_->document()->documentMargin() * 2);
  const int width_slack = margins + 8;
  const int height_slack = margins + 2;
  const int widest = std::min(available.width() / 2, 60 * metrics.averageCharWidth());
  const int tallest = available.height() / 2;
  const bool measured = text.size() <= kMeasuredLength;
  const int text_width =
      measured ? NaturalWidth(text, metrics, widest - width_slack) : widest - width_slack;
  const int width =
      std::max(text_width + width_slack, std::min(widest, 20 * metrics.averageCharWidth()));
  const int text_height = measured ? WrappedHeight(text, text_area_->font(), wrap,
                                                   width - width_slack, tallest - height_slack)
                                   : tallest - height_slack;
  area->SetSizeHint(QSize(width, text_height + height_slack));
  if (text_height + height_slack >= tallest) {
    // Too long to be seen whole: it scrolls, and the line above shows both its ends.
    text_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    summary_->setText(StartAndEnd(text, summary_->fontMetrics(), width));
    summary_->show();
  }
  ok_->setFocus();
}

void ErrorBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The text goes in once the area has its final width, so that it is laid out only once: for
  // a text of a million characters that is most of the time the box takes to show.
  if (text_area_->document()->isEmpty() && !text_.isEmpty()) text_area_->setPlainText(text_);
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text) {
  ErrorBox box(parent, caption, text);
  box.exec();
}

}  // namespace gratings
