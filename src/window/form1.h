// TForm1: the program's one window, Form1. It shows the figure in a 500 x 500 picture area
// beside the twelve text fields and the pattern group that the figure's parameters are read
// from, with the "manual draw" and "manual save" buttons, the close button and the file menu.
//
// The components are public fields under their layout names, and every widget, menu and menu
// action also carries that name as its Qt object name. They stand at fixed positions in a
// 787 x 512 client area below a 19-pixel menu bar; a larger window leaves them where they are,
// a smaller one shows scroll bars that reach all of them.
//
// Handlers: each takes the object that raised the event, and every event runs its handler
// through one dispatcher, so that an error (gratings::Exception) leaving a handler ends only
// that handler and is shown in the error box, captioned with the application title. Events:
//   - construction runs FormCreate: it redraws the figure and records the current directory as
//     the save dialog's initial folder;
//   - the window's first activation, and only the first, runs Button1Click;
//   - "manual draw" (or Enter as the default button) runs Button1Click, the redraw:
//     ReadFigureParams, then the figure painter on Image1's canvas;
//   - a change of pattern by the user runs RadioGroup1Click, which redraws;
//   - "manual save" runs Button2Click, Save As; the menu items run save1Click, Save, and
//     saveas1Click, Save As. They write the picture as it stands, without redrawing it, through
//     the save commands (window/save_commands.h) and the save dialog SaveDialog1, which opens
//     in the folder FormCreate recorded. A file that cannot be written is reported in the error
//     box; the name stays remembered, so the next Save tries that file again.
// A save never holds the window: the picture is encoded at once, then written on a thread of
// its own while the window goes on painting and taking clicks and keys. A save command given
// meanwhile is queued with a copy of the picture as it stands then, and run once the save being
// written has ended (and its error, if any, has been shown), in the order given; a queued Save
// As opens its dialog only then. A file that takes no byte for kSaveStallLimit (a named pipe
// whose reader does not read, a stalled device) ends the save with the write error.
// Every close route closes the window at once; nothing asks. During a save, closing ends the
// save as a failed one (the old file as it was, nothing left behind) and drops the queued
// ones, then closes the window.
//
// The error box and the figure painter are passed in, so that tests can observe both without
// blocking. Create on the GUI thread with a QApplication.
#ifndef GRATINGS_WINDOW_FORM1_H_
#define GRATINGS_WINDOW_FORM1_H_

#include <QMainWindow>
#include <QString>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/figure_params.h"
#include "window/field_table.h"
#include "figure/raster.h"
#include "window/save_commands.h"
#include "window/picture_file.h"
#include "window/error_box.h"
#include "window/qt_save_dialog.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;

namespace gratings {

class DialogKeys;
class TCloseButton;
class TImage;
class TRadioGroup;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  using FigurePainter = std::function<void(TCanvas& canvas, const TFigureParams& params)>;

  // The error box's caption is the application title of the running program file.
  explicit TForm1(ErrorBoxFn show_error = ShowErrorBox, FigurePainter paint = DrawFigure);
  ~TForm1() override;

  // Size of the client area below the menu bar, and the menu bar's height.
  static constexpr int kClientWidth = 787;
  static constexpr int kClientHeight = 512;
  static constexpr int kMenuBarHeight = 19;

  // The components. The save dialog is a member of its own; the save commands below use it.
  // Each text field's comment says which TFigureParams member its number feeds
  // (field_table.h holds the same facts, with the reading order and the initial
  // texts). Four fields, Edit1 to Edit4, feed nothing, on purpose: they belong to the layout,
  // and a redraw converts their texts like the others, so that a field that does not hold a
  // whole number stops the redraw wherever it stands; their values are then dropped.
  QtSaveDialog SaveDialog1;
  QPushButton* Button1;
  TCloseButton* BitBtn1;
  TImage* Image1;
  QMenuBar* MainMenu1;
  QMenu* file1;
  QAction* save1;
  QAction* saveas1;
  QLineEdit* Edit2;     // read, then dropped (see above)
  QLineEdit* Edit4;     // read, then dropped (see above)
  QLineEdit* Edit6;     // feeds Background
  QLabel* Label5;
  QLabel* Label4;
  QLabel* Label1;
  QPushButton* Button2;
  QLabel* Label7;
  QLineEdit* Edit1;     // read, then dropped (see above)
  QLineEdit* Edit3;     // read, then dropped (see above)
  QLineEdit* Edit5;     // feeds Radius
  QLabel* Label2;
  TRadioGroup* RadioGroup1;
  QLineEdit* Edit7;     // feeds InsetLow
  QLineEdit* Edit8;     // feeds InsetHigh
  QLabel* Label3;
  QLineEdit* Edit9;     // feeds InsetPeriod
  QLabel* Label6;
  QLabel* Label8;
  QLabel* Label9;
  QLineEdit* Edit10;    // feeds SurroundLow
  QLineEdit* Edit11;    // feeds SurroundHigh
  QLabel* Label10;
  QLineEdit* Edit12;    // feeds SurroundPeriod
  QLabel* Label11;
  QLabel* Label12;

  // The handlers. They may throw; the window's events run them through its dispatcher.
  void FormCreate(QObject* Sender);
  void Button1Click(QObject* Sender);
  void BitBtn1Click(QObject* Sender);
  void save1Click(QObject* Sender);
  void saveas1Click(QObject* Sender);
  void RadioGroup1Click(QObject* Sender);
  void Button2Click(QObject* Sender);

  // The figure's parameters from the fields and the pattern group: all twelve fields are
  // converted in the fixed reading order of kWindowFields; throws the EConvertError of the first
  // field whose text is not a whole number.
  TFigureParams ReadFigureParams() const;

  // How long a file may take no byte before its save ends with the write error.
  static constexpr std::chrono::seconds kSaveStallLimit{10};

  // End of public API. Test-only declarations follow: they let tests look at state the
  // window keeps to itself and shorten its stall limit, and nothing else uses them.

  // The folder the save dialog opens in: the current directory when FormCreate ran.
  const std::string& SaveDialogInitialDir() const { return SaveDialog1.InitialDir(); }

  // The full path Save writes to; empty until a Save As has been accepted.
  const std::string& CurrentFileName() const { return save_commands_.CurrentFileName(); }

  // The scroll area that holds the client area.
  QScrollArea* ScrollArea() const { return scroll_area_; }

  // Whether a save is being written; a shorter stall limit.
  bool Saving() const { return save_in_progress_ != nullptr; }
  void SetSaveStallLimitForTest(std::chrono::milliseconds limit) { save_stall_limit_ = limit; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  using Handler = void (TForm1::*)(QObject* Sender);
  void Dispatch(Handler handler, QObject* sender);
  // The save handlers' command, and one given while a save was being written.
  enum class SaveCommand { kSave, kSaveAs };
  struct QueuedSave {
    SaveCommand command;
    std::unique_ptr<Raster> picture;  // as it stood when the command was given
  };
  // Runs `command` on the current picture, or queues it while a save is being written.
  void RunOrQueueSave(SaveCommand command);
  void RunSave(SaveCommand command, const Raster& picture);
  // Posts the run of the first queued save, once no save is being written.
  void PostQueuedSave();
  // The handler of the first queued save.
  void RunQueuedSave(QObject* Sender);
  void BuildMenu();
  void BuildControls(QWidget* client);
  void BuildKeyboard();
  // Makes the window, frame included, no larger than the room its screen has for it, and
  // moves it into that room.
  void FitScreen();
  // FitScreen once more, the first time the window manager's frame is known; never again, so
  // that the window stays where the user moves it.
  void FitScreenOnceFramed();
  // The save commands' writer: a PictureSave (window/picture_file.h), which encodes the picture
  // now and writes it on a thread of its own, waited for in an event loop of its own; throws
  // what the writer threw.
  void WriteInBackground(const Raster& picture, const std::string& file_name);
  const Raster& CurrentPicture();

  QString title_;
  ErrorBoxFn show_error_;
  FigurePainter paint_;
  QScrollArea* scroll_area_ = nullptr;
  // The twelve text fields in the order of kWindowFields, the order a redraw reads them.
  std::array<QLineEdit*, kWindowFields.size()> fields_in_reading_order_{};
  DialogKeys* dialog_keys_ = nullptr;
  // After SaveDialog1, which it refers to.
  SaveCommands save_commands_{SaveDialog1, [this](const Raster& picture,
                                                  const std::string& file_name) {
                                WriteInBackground(picture, file_name);
                              }};
  PictureSave* save_in_progress_ = nullptr;  // while a save is being written
  std::deque<QueuedSave> queued_saves_;
  bool queued_save_posted_ = false;
  bool close_after_save_ = false;
  std::chrono::milliseconds save_stall_limit_ = kSaveStallLimit;
  bool activated_ = false;
  bool fitted_on_show_ = false;
  bool fitted_framed_ = false;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_FORM1_H_
