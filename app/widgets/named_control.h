#pragma once
// Finding a control by the name the windows give it (its objectName), for tests and for the few
// places that address controls by those names. A wrong name or type is a programming error: the
// look-up stops the program with a message that names the control and the type, in every build.

#include <QObject>
#include <QString>

namespace ql::app {

[[noreturn]] void missingControl(const QObject& root, const char* name, const char* type);

template <typename Control = QWidget> Control* control(const QObject& root, const char* name) {
    Control* found = root.findChild<Control*>(QString::fromUtf8(name));
    if (!found)
        missingControl(root, name, Control::staticMetaObject.className());
    return found;
}

// A window whose controls can be looked up by name.
template <typename Base> class Named : public Base {
  public:
    using Base::Base;
    template <typename Control = QWidget> Control* control(const char* name) const {
        return app::control<Control>(*this, name);
    }
};

} // namespace ql::app
