#include "window/radio_group.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRect>

namespace gratings {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  buttons_->setExclusive(true);
  for (int i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(items.at(i), this);
    buttons_->addButton(item, i);
    item->installEventFilter(this);
    items_.append(item);
  }
  items_.front()->setChecked(true);
  UpdateTabStops();
  connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::OnItemClicked);
}

void TRadioGroup::SetItemIndex(int index) {
  item_index_ = index;
  items_.at(index)->setChecked(true);
  UpdateTabStops();
}

void TRadioGroup::OnItemClicked(int index) {
  // The exclusive group has already checked the clicked item; only a change is a click.
  if (index == item_index_) return;
  item_index_ = index;
  UpdateTabStops();
  emit Click();
}

void TRadioGroup::UpdateTabStops() {
  for (int i = 0; i < Count(); ++i) {
    items_.at(i)->setFocusPolicy(i == item_index_ ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, event);
  const int from = static_cast<int>(items_.indexOf(watched));
  if (from < 0) return QGroupBox::eventFilter(watched, event);

  const auto* key = static_cast<QKeyEvent*>(event);
  int step = 0;
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Down:
    case Qt::Key_Right:
      step = 1;
      break;
    default:
      return QGroupBox::eventFilter(watched, event);
  }
  // Arrows with Ctrl, Alt or Meta are not moves within the group; they are swallowed too, so
  // that Qt's own geometric, non-wrapping radio navigation never runs.
  if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    const int to = (from + step + Count()) % Count();
    QRadioButton* item = items_.at(to);
    item->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    item->click();
  }
  return true;
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  ArrangeItems();
}

void TRadioGroup::ArrangeItems() {
  // Equal rows below the caption, one item in each, as wide as the frame lets them be (the
  // layout's group is narrow for its longest item).
  const QRect area = contentsRect();
  const int left = 3;
  const int width = this->width() - left - 2;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    const int top = area.top() + area.height() * i / count;
    const int bottom = area.top() + area.height() * (i + 1) / count;
    items_.at(i)->setGeometry(left, top, width, bottom - top);
  }
}

}  // namespace gratings
