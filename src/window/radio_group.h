// TRadioGroup: a framed, captioned group of radio items stacked in one column and evenly spaced,
// exactly one of which is selected.
//
// ItemIndex() is the index of the selected item. Click() is emitted when the user selects an
// item that was not selected, by a mouse click or with the arrow keys; ItemIndex() already
// holds the new index then. Clicking the selected item again emits nothing, and neither does
// SetItemIndex().
//
// Keyboard: only the selected item is a tab stop. While an item has the focus, Up and Left move
// to the previous item and Down and Right to the next, wrapping from the last to the first and
// back; the item moved to takes the focus and is selected.
#ifndef GRATINGS_WINDOW_RADIO_GROUP_H_
#define GRATINGS_WINDOW_RADIO_GROUP_H_

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace gratings {

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  // `items` must not be empty; item 0 is selected at first.
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);  // 0 <= index < Count()

  int Count() const { return static_cast<int>(items_.size()); }
  QRadioButton* Item(int index) const { return items_.at(index); }

 signals:
  void Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnItemClicked(int index);
  void UpdateTabStops();
  void ArrangeItems();

  QButtonGroup* buttons_;
  QList<QRadioButton*> items_;
  int item_index_ = 0;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_RADIO_GROUP_H_
