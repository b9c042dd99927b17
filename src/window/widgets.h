#pragma once
// The two control kinds Qt has no widget for: the filled shapes of the bars, and the picture
// box that keeps its own background picture.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace kvizbor {

class Shape_Widget : public QWidget {
    Q_OBJECT
public:
    enum class Form { Rectangle, Oval };
    Shape_Widget(Form form, QColor fill, bool dotted_border, QWidget* parent);
    QColor fill() const { return fill_; }
    Form form() const { return form_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Form form_;
    QColor fill_;
    bool dotted_border_;
};

class Picture_Box : public QWidget {
    Q_OBJECT
public:
    explicit Picture_Box(QWidget* parent);
    // The box's own picture, drawn from its top-left corner and kept until replaced.
    const QImage& own_picture() const { return picture_; }
    // Replaces the own picture (a null image empties the box) and clears what was copied in.
    void set_own_picture(QImage picture);
    // A plain copy of the rectangle from of source into the box at to, without scaling; the
    // copied pixels replace what was there and stay over the own picture until it is replaced.
    void copy_in(const QImage& source, QRect from, QPoint to);
    // What was copied in so far, from the box's top-left corner; transparent elsewhere.
    const QImage& drawing() const { return drawing_; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Makes the spare drawing the drawing when it has the size needed, cleared where it was drawn
    // on outside copied, where the next copy goes.
    void reuse_spare(QSize needed, QRect copied);

    QImage picture_;
    QImage drawing_;
    QImage spare_; // the drawing before the last own picture, for the next copy
    QRect drawn_;  // where the drawing, or the spare one, was drawn on
};

} // namespace kvizbor
