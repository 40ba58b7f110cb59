#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;
class QSpacerItem;

namespace WidgetKit {

// The window's top region: the program's icon, its title and what it does, and a printer, on
// `forest`. Both pictures are painted here, not shown by children, so assistive technology
// skips them and reads the two texts.
class Banner : public QWidget {
    Q_OBJECT

public:
    // `width` is the banner's one width, the window's.
    Banner(const QIcon &icon, const QString &title, const QString &subtitle, int width,
           QWidget *parent = nullptr);
    void setWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QLabel *m_title = nullptr;
    QSpacerItem *m_iconSlot;
    QSpacerItem *m_printerSlot;
};

} // namespace WidgetKit
