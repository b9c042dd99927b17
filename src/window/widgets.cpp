#include "window/widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <utility>

namespace kvizbor {

Shape_Widget::Shape_Widget(Form form, QColor fill, bool dotted_border, QWidget* parent)
    : QWidget(parent), form_(form), fill_(fill), dotted_border_(dotted_border)
{
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape_Widget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, form_ == Form::Oval);
    painter.setBrush(fill_);
    painter.setPen(dotted_border_ ? QPen(Qt::black, 1, Qt::DotLine) : QPen(Qt::NoPen));
    // A one-pixel outline reaches one pixel past the rectangle's width and height: at 10 pixels
    // wide, the 9-wide rectangle puts its border on columns 0 and 9.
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

void Picture_Box::set_own_picture(QImage picture)
{
    picture_ = std::move(picture);
    // Kept for the next copy: a new drawing of the box's size at every question would be
    // allocated and filled whole, and get a paint engine of its own.
    if (!drawing_.isNull())
        spare_ = std::exchange(drawing_, QImage());
    update();
}

void Picture_Box::reuse_spare(QSize needed, QRect copied)
{
    if (spare_.size() == needed) { // the size a new one would have
        drawing_ = std::exchange(spare_, QImage());
        // What the copy replaces needs no clearing: with pictures of one size, nothing does.
        const QRegion stale = QRegion(drawn_).subtracted(copied);
        if (!stale.isEmpty()) {
            QPainter clear(&drawing_);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& part : stale)
                clear.fillRect(part, Qt::transparent);
        }
    }
    spare_ = QImage();
    drawn_ = QRect();
}

void Picture_Box::copy_in(const QImage& source, QRect from, QPoint to)
{
    // Only the part of the rectangle that lies on the source has pixels to copy.
    const QRect part = from & source.rect();
    if (part.isEmpty())
        return;
    const QPoint target = to + (part.topLeft() - from.topLeft());
    const QSize needed =
        size().expandedTo(QSize(target.x() + part.width(), target.y() + part.height()));
    if (drawing_.isNull())
        reuse_spare(needed, QRect(target, part.size()));
    if (drawing_.isNull() || drawing_.width() < needed.width() ||
        drawing_.height() < needed.height()) {
        QImage larger(needed.expandedTo(drawing_.size()), QImage::Format_ARGB32_Premultiplied);
        larger.fill(Qt::transparent);
        QPainter copy(&larger);
        copy.drawImage(0, 0, drawing_);
        drawing_ = std::move(larger);
    }
    QPainter painter(&drawing_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, source, part);
    drawn_ |= QRect(target, part.size());
    update(QRect(target, part.size()));
}

void Picture_Box::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!picture_.isNull())
        painter.drawImage(0, 0, picture_);
    if (!drawing_.isNull())
        painter.drawImage(0, 0, drawing_);
}

void Picture_Box::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the box cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace kvizbor
