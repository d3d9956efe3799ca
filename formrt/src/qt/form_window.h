#pragma once
// The form's window: its client area is the top-level widget. It is the form's peer and
// the one place where the toolkit's mouse events become the form's pointer input.
#include <QHash>
#include <QWidget>

#include "formrt/form.h"
#include "formrt/units.h"
#include "pointer.h"

namespace formrt::qt {

class QtPeer;
class DrawingSurface;

class FormWindow : public QWidget, public FormPeer {
public:
    explicit FormWindow(Form& form);
    ~FormWindow() override;

    const Units& units() const { return units_; }
    QWidget* widgetOf(const Control& control) const;

    // FormPeer
    void setCaption(const String& caption) override;
    Size outerSize() const override;                          // form_size.cpp
    void messageBox(const MessageBoxRequest& box) override;  // message_box.cpp
    Integer heldButtons() const override;
    void beginDragPointer(const Picture& icon) override;
    void endDragPointer() override;
    std::unique_ptr<ControlPeer> createPeer(Control& control) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool mouse(QWidget* receiver, QMouseEvent* event);
    void watch(QWidget* widget, QtPeer* peer);
    void syncRatio();
    void applyTabOrder();

    Form& form_;
    Units units_;
    QHash<const Control*, QtPeer*> controls_;
    QHash<QWidget*, QtPeer*> peers_;  // every widget that takes a control's mouse events
    FormPointer pointer_;
    bool dragPointer_ = false;  // the form holds the mouse for a drag
    std::unique_ptr<DrawingSurface> surface_;  // last, so it goes first: it watches this window
};

}  // namespace formrt::qt
