#include <QListWidget>
#include <QSignalBlocker>

#include "convert.h"
#include "formrt/listbox.h"
#include "widget_peer.h"
#include "runtime_keys.h"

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
            list.userSelected(runtime, selected.isEmpty() ? -1 : selected.first().row());
        });
    }

    void insertItem(int position, const String& text) override
    {
        const QSignalBlocker block(w());
        w()->insertItem(position, fromUtf8(text));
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

MadePeer makeListBoxPeer(ListBox& list, const PeerSite& site)
{
    auto* widget = new QListWidget(site.parent);
    widget->setSelectionMode(QAbstractItemView::SingleSelection);
    widget->setDragEnabled(false);
    return made(std::make_unique<ListBoxWidgetPeer>(list, widget, site.units));
}

}  // namespace formrt::qt
