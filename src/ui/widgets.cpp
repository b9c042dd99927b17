/*
 * Two small painted widgets: a filled shape that lets mouse events through to whatever lies
 * beneath, and an image box that reports left clicks.
 */
#include "ui/widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace kvizbor {

Shape_Widget::Shape_Widget(Form form, QColor fill, bool dotted_border, QWidget* parent)
    : QWidget(parent), form_(form), fill_(fill), dotted_border_(dotted_border)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape_Widget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, form_ == Form::Oval);
    painter.setBrush(fill_);
    painter.setPen(dotted_border_ ? QPen(Qt::black, 1, Qt::DotLine) : QPen(Qt::NoPen));
    // An outline is drawn one pixel beyond the rectangle's size, so the shrunken area keeps the
    // right and bottom edges visible.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    if (form_ == Form::Oval)
        painter.drawEllipse(area);
    else
        painter.drawRect(area);
}

Picture_Box::Picture_Box(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void Picture_Box::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void Picture_Box::mouseReleaseEvent(QMouseEvent* event)
{
    // The release can arrive from outside the box after a drag; checking its position lets the
    // user cancel a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

}  // namespace kvizbor
