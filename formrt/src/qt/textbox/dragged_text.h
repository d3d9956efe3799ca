#pragma once
// The text a text box drags, which knows whether a target asked for it.
#include <QMimeData>
#include <memory>

namespace formrt::qt {

// A target that never asked for the text took none, whatever the end of the drag says: on
// Wayland the toolkit ends the drag with the action the compositor chose for the drop also
// when the target then refused it, or went without finishing it.
class DraggedText : public QMimeData {
public:
    DraggedText() = default;
    // Stays readable once the drag has let go of this object.
    std::shared_ptr<const bool> asked() const { return asked_; }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        *asked_ = true;
        return QMimeData::retrieveData(format, type);
    }

private:
    std::shared_ptr<bool> asked_ = std::make_shared<bool>(false);
};

}  // namespace formrt::qt
