/*
 * Cuts a function signature to its qualified name: "void A::b(int c)" gives "A::b".
 */
#include "enginelog.h"

QByteArray engineMethodName(const char *prettyFunction)
{
    QByteArray name(prettyFunction);
    const int parameters = name.indexOf('(');
    if (parameters >= 0)
        name.truncate(parameters);
    // Without a space lastIndexOf gives -1, so the whole name is kept.
    return name.mid(name.lastIndexOf(' ') + 1);
}
