/*
 * Ends the program after a failed look-up by name. A second search for any QObject with that name
 * tells a control of the wrong type apart from a name that is absent.
 */
#include "app/widgets/named_control.h"

#include <QtGlobal>

namespace ql::app {

void missingControl(const QObject& root, const char* name, const char* type) {
    const QObject* other = root.findChild<QObject*>(QString::fromUtf8(name));
    const QByteArray rootName = root.objectName().toUtf8();
    // qFatal ends the program, so the second report is reached only when no object has that name.
    if (other)
        qFatal("control \"%s\" in \"%s\" is a %s, not a %s", name, rootName.constData(),
               other->metaObject()->className(), type);
    qFatal("no control \"%s\" of type %s in \"%s\"", name, type, rootName.constData());
}

} // namespace ql::app
