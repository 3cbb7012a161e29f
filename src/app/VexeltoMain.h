#pragma once

#include <QWidget>

namespace vexelto {

// The main window.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    // The designed client size; layouts may grow it.
    static constexpr QSize DesignedClientSize{419, 400};
};

} // namespace vexelto
