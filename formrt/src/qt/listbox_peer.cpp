#include <QListWidget>
#include <QSignalBlocker>

#include "formrt/listbox.h"
#include "widget_peer.h"

namespace formrt::qt {

namespace {

class ListBoxWidgetPeer : public WidgetPeer<ListBoxPeer, QListWidget> {
public:
    ListBoxWidgetPeer(ListBox& list, QListWidget* widget, const Units& units)
        : WidgetPeer(widget, units)
    {
        // The keyboard changes the selection too; the core keeps the list's Text. The
        // current row alone (a focus frame on entry 0) selects nothing.
        QObject::connect(widget, &QListWidget::itemSelectionChanged, widget, [&list, widget] {
            const auto selected = widget->selectionModel()->selectedIndexes();
            list.userSelected(selected.isEmpty() ? -1 : selected.first().row());
        });
    }

    void insertItem(int position, const String& text) override
    {
        const QSignalBlocker block(w());
        w()->insertItem(position, QString::fromStdString(text));
    }
    void setListIndex(int index) override
    {
        const QSignalBlocker block(w());
        w()->setCurrentRow(index);
        if (index < 0) w()->clearSelection();
    }

    QList<QWidget*> inputWidgets() const override { return {w(), w()->viewport()}; }

    // Any button selects the entry under the pointer before the program's MouseDown runs.
    bool pressed(QWidget* receiver, QPointF pos) override
    {
        if (receiver != w()->viewport()) return false;
        w()->setFocus(Qt::MouseFocusReason);
        const QModelIndex index = w()->indexAt(pos.toPoint());
        if (index.isValid()) w()->setCurrentRow(index.row());
        return true;
    }
};

}  // namespace

std::unique_ptr<ControlPeer> createListBoxPeer(ListBox& list, QWidget* parent, const Units& units)
{
    auto* widget = new QListWidget(parent);
    widget->setObjectName(QString::fromStdString(list.name()));
    widget->setSelectionMode(QAbstractItemView::SingleSelection);
    widget->setDragEnabled(false);
    return std::make_unique<ListBoxWidgetPeer>(list, widget, units);
}

}  // namespace formrt::qt
