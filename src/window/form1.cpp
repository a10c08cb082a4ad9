#include "window/form1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>

#include <algorithm>
#include <exception>
#include <vector>
#include <limits>

#include "parameters/figure_texts.h"
#include "runtime/str_to_int.h"
#include "window/field_table.h"
#include "window/application_title.h"
#include "window/close_button.h"
#include "window/dialog_keys.h"
#include "window/run_handler.h"
#include "window/fonts.h"
#include "window/image.h"
#include "window/picture_file.h"
#include "window/label_words.h"
#include "window/radio_group.h"

namespace gratings {

namespace {

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height,
              const QFont& font) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  widget->setFont(font);
  return widget;
}

}  // namespace

TForm1::TForm1(ErrorBoxFn show_error, FigurePainter paint)
    : SaveDialog1(this),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath())),
      show_error_(std::move(show_error)),
      paint_(std::move(paint)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setFont(WindowFont());

  BuildMenu();

  // The client area: controls at fixed positions on a fixed-size page, scrolled when the
  // window is smaller than the page and left in the top-left corner when it is larger.
  auto* client = new QWidget;
  client->setFixedSize(kClientWidth, kClientHeight);
  BuildControls(client);
  scroll_area_ = new QScrollArea(this);
  scroll_area_->setFrameShape(QFrame::NoFrame);
  scroll_area_->setFocusPolicy(Qt::NoFocus);
  scroll_area_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_area_->setBackgroundRole(QPalette::Window);
  scroll_area_->viewport()->setBackgroundRole(QPalette::Window);
  scroll_area_->setWidget(client);
  setCentralWidget(scroll_area_);

  BuildKeyboard();

  // The frame's top-left corner as asked of the window system (FitScreen moves it onto the
  // screen's room), and the size of the area inside the frame: the menu bar above the client
  // area.
  move(-1, 8);
  resize(kClientWidth, kMenuBarHeight + kClientHeight);
  FitScreen();

  Dispatch(&TForm1::FormCreate, this);
}

TForm1::~TForm1() = default;

void TForm1::BuildMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setNativeMenuBar(false);  // it belongs to the window's own layout
  MainMenu1->setFixedHeight(kMenuBarHeight);
  MainMenu1->setFont(WindowFont());

  file1 = MainMenu1->addMenu(QStringLiteral("ファイル"));
  file1->setObjectName(QStringLiteral("file1"));
  file1->setFont(WindowFont());
  save1 = file1->addAction(QStringLiteral("上書き保存"));
  save1->setObjectName(QStringLiteral("save1"));
  saveas1 = file1->addAction(QStringLiteral("名前を付けて保存"));
  saveas1->setObjectName(QStringLiteral("saveas1"));
  setMenuBar(MainMenu1);

  connect(save1, &QAction::triggered, this, [this] { Dispatch(&TForm1::save1Click, save1); });
  connect(saveas1, &QAction::triggered, this,
          [this] { Dispatch(&TForm1::saveas1Click, saveas1); });
}

void TForm1::BuildControls(QWidget* client) {
  const QFont window_font = WindowFont();
  const QFont impact = ImpactFont();

  const auto button = [&](const char* name, const char* caption, int left, int top, int width,
                          int height) {
    return Place(new QPushButton(QString::fromUtf8(caption), client), name, left, top, width,
                 height, impact);
  };
  // A label is as wide as its word (label_words.h).
  const auto label = [&](const char* name, const char* caption, int left, int top) {
    return Place(new QLabel(QString::fromUtf8(caption), client), name, left, top,
                 LabelWidth(caption), 20, impact);
  };
  // A text field starts with its default text and takes its place in the reading order
  // (both from kWindowFields).
  const auto edit = [&](const char* name, int left, int top) {
    const std::size_t row = WindowFieldIndex(name);
    const std::string_view text = kWindowFields.at(row).initial_text;
    auto* field = new QLineEdit(QString::fromUtf8(text.data(), qsizetype(text.size())), client);
    field->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
    fields_in_reading_order_.at(row) = field;
    return Place(field, name, left, top, 41, 28, impact);
  };

  // In reading order: the left column, the picture area, the right-hand panel top to bottom.
  Button2 = button("Button2", "manual save", 9, 84, 96, 33);
  // The pattern items and the one chosen at start come from the parameter table.
  QStringList pattern_items;
  for (const std::string_view name : kPatternNames) {
    pattern_items.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
  }
  RadioGroup1 = Place(new TRadioGroup(QStringLiteral("pattern"), pattern_items, client),
                      "RadioGroup1", 16, 288, 81, 105, window_font);
  RadioGroup1->SetItemIndex(PatternNumber(kParameters[kPatternParameter].default_text));
  BitBtn1 = Place(new TCloseButton(client), "BitBtn1", 20, 444, 73, 45, window_font);
  Image1 = Place(new TImage(client), "Image1", 108, 0, 500, 500, window_font);
  Label5 = label("Label5", "lightghtness", 660, 4);
  Label8 = label("Label8", "inset", 624, 32);
  Edit7 = edit("Edit7", 688, 28);
  Label3 = label("Label3", "-", 732, 32);
  Edit8 = edit("Edit8", 740, 28);
  Label9 = label("Label9", "surround", 616, 64);
  Edit10 = edit("Edit10", 688, 60);
  Label10 = label("Label10", "-", 732, 64);
  Edit11 = edit("Edit11", 740, 60);
  Label1 = label("Label1", "background", 628, 108);
  Edit6 = edit("Edit6", 712, 104);
  Label7 = label("Label7", "surround", 648, 140);
  Edit2 = edit("Edit2", 712, 136);
  Label4 = label("Label4", "inset", 672, 172);
  Edit4 = edit("Edit4", 712, 168);
  Edit1 = edit("Edit1", 740, 232);
  Edit3 = edit("Edit3", 740, 260);
  Label2 = label("Label2", "r", 660, 308);
  Edit5 = edit("Edit5", 672, 308);
  Button1 = button("Button1", "manual draw", 648, 356, 97, 33);
  Label6 = label("Label6", "periodicity", 664, 404);
  Label11 = label("Label11", "inset", 668, 432);
  Edit9 = edit("Edit9", 712, 428);
  Label12 = label("Label12", "surround", 640, 464);
  Edit12 = edit("Edit12", 712, 460);

  connect(Button1, &QPushButton::clicked, this,
          [this] { Dispatch(&TForm1::Button1Click, Button1); });
  connect(Button2, &QPushButton::clicked, this,
          [this] { Dispatch(&TForm1::Button2Click, Button2); });
  connect(RadioGroup1, &TRadioGroup::Click, this,
          [this] { Dispatch(&TForm1::RadioGroup1Click, RadioGroup1); });
  // BitBtn1 is of the close kind: a click closes the window by itself, and BitBtn1Click, the
  // handler its click names, is never called.
}

void TForm1::BuildKeyboard() {
  // Only these controls take the focus; the picture, the labels, the scroll area and the menu
  // bar do not.
  Image1->setFocusPolicy(Qt::NoFocus);

  // The tab order; it wraps both ways. Of the pattern items only the selected one is a tab
  // stop, so all three stand at the group's place in the order.
  QList<QWidget*> order = {Button1, BitBtn1, Edit2, Edit4, Edit6, Button2, Edit1, Edit3, Edit5};
  for (int i = 0; i < RadioGroup1->Count(); ++i) order.append(RadioGroup1->Item(i));
  order += {Edit7, Edit8, Edit9, Edit10, Edit11, Edit12};
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order.at(i), order.at(i + 1));

  dialog_keys_ = new DialogKeys(Button1, this);
  for (QWidget* control : order) dialog_keys_->Watch(control);

  // The first focus, when the window is first activated.
  Button1->setFocus();
}

void TForm1::Dispatch(Handler handler, QObject* sender) {
  RunHandler([this, handler, sender] { (this->*handler)(sender); },
             [this](const QString& text) { show_error_(this, title_, text); });
  // A save that ended here, its error shown, lets the next queued one run.
  PostQueuedSave();
}

void TForm1::PostQueuedSave() {
  if (save_in_progress_ || queued_saves_.empty() || queued_save_posted_) return;
  queued_save_posted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        queued_save_posted_ = false;
        if (!queued_saves_.empty()) Dispatch(&TForm1::RunQueuedSave, this);
      },
      Qt::QueuedConnection);
}

void TForm1::FitScreen() {
  // On a small screen, or at a large scale factor, the window starts smaller than its page,
  // which the scroll area then scrolls; the picture itself is never scaled down. The whole
  // window, frame and title bar included, lies within the room the screen has: it is made
  // small enough and moved in from the edges it would cross. The frame's own size is known
  // only once the window manager has framed the shown window; until then it counts as none.
  const QScreen* shown_on = screen();
  if (shown_on == nullptr) return;
  const QRect room = shown_on->availableGeometry();
  const QSize frame = frameGeometry().size() - geometry().size();
  // At a scale factor other than 1 the frame's edges, the room and the window's size and place
  // are each rounded to whole logical pixels, and the window system places the window from
  // them: a margin of two logical pixels on every side absorbs what that rounding can add up to.
  const int margin = shown_on->devicePixelRatio() == 1.0 ? 0 : 2;
  const QRect inner = room.adjusted(margin, margin, -margin, -margin);
  const QSize fitting(std::min(width(), inner.width() - frame.width()),
                      std::min(height(), inner.height() - frame.height()));
  if (fitting != size()) resize(fitting.expandedTo(QSize(1, 1)));
  // The frame's top-left corner: where it was asked to be, moved right or down to the room's
  // edge, and then left or up as far as the frame's size needs.
  const QSize whole = size() + frame;
  const QPoint asked = pos();
  const QPoint inside(
      std::max(inner.left(), std::min(asked.x(), inner.right() + 1 - whole.width())),
      std::max(inner.top(), std::min(asked.y(), inner.bottom() + 1 - whole.height())));
  if (inside != asked) move(inside);
}

void TForm1::FitScreenOnceFramed() {
  if (fitted_framed_ || !isVisible() || frameGeometry().size() == geometry().size()) return;
  fitted_framed_ = true;
  FitScreen();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!fitted_on_show_) {
    fitted_on_show_ = true;
    FitScreen();
  }
  FitScreenOnceFramed();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FitScreenOnceFramed();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitScreenOnceFramed();
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) FitScreenOnceFramed();
  // Only the first activation redraws: not a return from a dialog or an error box, from
  // another application, or from being minimized.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
    activated_ = true;
    Dispatch(&TForm1::Button1Click, this);
  }
}

void TForm1::FormCreate(QObject* Sender) {
  Button1Click(Sender);
  SaveDialog1.SetInitialDir(QFile::encodeName(QDir::currentPath()).toStdString());
  // The picture is created with 24 bits per pixel, so it needs no conversion here.
}

void TForm1::Button1Click(QObject*) {
  const TFigureParams params = ReadFigureParams();
  paint_(Image1->Canvas(), params);
}

void TForm1::BitBtn1Click(QObject*) { close(); }

void TForm1::save1Click(QObject*) { RunOrQueueSave(SaveCommand::kSave); }

void TForm1::saveas1Click(QObject*) { RunOrQueueSave(SaveCommand::kSaveAs); }

void TForm1::RadioGroup1Click(QObject* Sender) { Button1Click(Sender); }

void TForm1::Button2Click(QObject*) { RunOrQueueSave(SaveCommand::kSaveAs); }

void TForm1::RunOrQueueSave(SaveCommand command) {
  if (save_in_progress_) {
    queued_saves_.push_back({command, std::make_unique<Raster>(CurrentPicture())});
    return;
  }
  RunSave(command, CurrentPicture());
}

void TForm1::RunSave(SaveCommand command, const Raster& picture) {
  if (command == SaveCommand::kSave) {
    save_commands_.Save(picture);
  } else {
    save_commands_.SaveAs(picture);
  }
}

void TForm1::RunQueuedSave(QObject*) {
  const QueuedSave next = std::move(queued_saves_.front());
  queued_saves_.pop_front();
  RunSave(next.command, *next.picture);
}

void TForm1::WriteInBackground(const Raster& picture, const std::string& file_name) {
  QEventLoop waiting;
  PictureSave save(picture, file_name, save_stall_limit_, [&waiting] {
    QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
  });
  save_in_progress_ = &save;
  waiting.exec();
  save_in_progress_ = nullptr;
  if (close_after_save_) {
    // The window was closed meanwhile: it closes now, once this handler has returned, the
    // saves queued behind this one are dropped, and a save that the closing ended is no error
    // to show.
    queued_saves_.clear();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    if (save.Cancelled()) return;  // its thread has ended; the destructor joins it
  }
  save.Finish();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (save_in_progress_) {
    save_in_progress_->Cancel();
    close_after_save_ = true;
    event->ignore();
    return;
  }
  queued_saves_.clear();
  QMainWindow::closeEvent(event);
}

// The picture as it stands, with whatever the last redraw painted, also when it stopped
// part-way. FormCreate's first redraw creates it; only if that redraw had stopped before
// painting would it be created here, all white, as the canvas's first use does.
const Raster& TForm1::CurrentPicture() {
  if (const Raster* picture = Image1->Picture()) return *picture;
  return Image1->Canvas().raster();
}

TFigureParams TForm1::ReadFigureParams() const {
  TFigureParams params;
  for (std::size_t row = 0; row < kWindowFields.size(); ++row) {
    const std::string text = fields_in_reading_order_[row]->text().toStdString();
    // Four fields feed nothing: they are converted all the same, so that a bad text in them
    // stops the redraw, and their value is dropped.
    if (const Parameter* parameter = kWindowFields[row].parameter) {
      ConvertParameter(*parameter, text, params);
    } else {
      static_cast<void>(StrToInt(text));
    }
  }
  params.Pattern = RadioGroup1->ItemIndex();
  return params;
}

}  // namespace gratings
