#pragma once
// The form's drawing surface and pointer, on its window. Drawing goes into an image of the
// client area's device pixels that the window shows; only the rectangle a call touched is
// repainted. Nothing drawn is remembered beyond that: every part of the window the system
// asks to repaint (uncovered, mapped again after being minimised, newly exposed by a
// resize) is cleared to the background colour first.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "formrt/drawing.h"
#include "formrt/form.h"
#include "formrt/units.h"
#include "pointer.h"

namespace formrt::qt {

class DrawingSurface : public QObject, public FormSurfacePeer {
public:
    // Lives as a child of `window`; connects itself to `form`. The form's pointer is shown
    // by `pointer`, which the window owns.
    DrawingSurface(QWidget& window, Form& form, const Units& units, FormPointer& pointer);
    ~DrawingSurface() override;

    void setPointer(Integer pointer, const Picture& icon) override;
    void plot(Single x, Single y) override;
    void line(Single x1, Single y1, Single x2, Single y2) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage& image();  // made at the first drawing, so a form that never draws paints nothing
    int cellAt(double cells) const;           // the logical pixel shown on a position's pixel
    QPoint cellOf(const QPointF& cells) const;
    QRect cellPixels(QPoint cell) const;      // a logical pixel's device pixels
    void fill(const QList<QPoint>& cells);
    void fitImage();
    void clear(const QRegion& region);
    void paint(const QRegion& region);
    void watchWindowHandle();

    QWidget& window_;
    Form& form_;
    const Units& units_;
    FormPointer& pointer_;
    QImage image_;   // device pixels
    double ratio_ = 1;  // device pixels to the window's pixel when image_ was made
    QPointer<QWindow> handle_;  // the system's window, whose expose events say what to clear
};

}  // namespace formrt::qt
