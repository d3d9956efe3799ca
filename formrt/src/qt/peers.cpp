// One place that knows every control kind's Qt peer.
#include "formrt/commandbutton.h"
#include "formrt/label.h"
#include "formrt/listbox.h"
#include "formrt/textbox.h"
#include "widget_peer.h"

namespace formrt::qt {

std::unique_ptr<ControlPeer> createLabelPeer(Label&, QWidget*, const Units&);
std::unique_ptr<ControlPeer> createListBoxPeer(ListBox&, QWidget*, const Units&);
std::unique_ptr<ControlPeer> createCommandButtonPeer(CommandButton&, QWidget*, const Units&);
std::unique_ptr<ControlPeer> createTextBoxPeer(TextBox&, QWidget*, const Units&);

std::unique_ptr<ControlPeer> createPeer(Control& control, QWidget* parent, const Units& units)
{
    std::unique_ptr<ControlPeer> peer;
    switch (control.kind()) {
    case ControlKind::Label: peer = createLabelPeer(static_cast<Label&>(control), parent, units); break;
    case ControlKind::ListBox:
        peer = createListBoxPeer(static_cast<ListBox&>(control), parent, units);
        break;
    case ControlKind::CommandButton:
        peer = createCommandButtonPeer(static_cast<CommandButton&>(control), parent, units);
        break;
    case ControlKind::TextBox:
        peer = createTextBoxPeer(static_cast<TextBox&>(control), parent, units);
        break;
    default: return nullptr;
    }
    QWidget* widget = dynamic_cast<QtPeer&>(*peer).widget();
    if (control.index())
        widget->setObjectName(widget->objectName() + QStringLiteral("(%1)").arg(*control.index()));
    return peer;
}

}  // namespace formrt::qt
