#pragma once

#include <QTimer>
#include <QWidget>

namespace farbidder::app {

// A rotating arc that shows that something is under way; it is seen only while running.
class TBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget* parent = nullptr);

    void Start();
    void Stop();
    bool IsRunning() const { return turn_.isActive(); }

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer turn_;
    int angle_ = 0;
};

} // namespace farbidder::app
