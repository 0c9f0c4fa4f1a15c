/*
 * Holds at most one signature control, passes method calls on to it and traces them. A control has
 * an entry in the handle table from setControl() to clear(), and m_handle refers to it, 0 when
 * there is none. The signing runs inside dynamicCall(), so the trace line of a StartSignature call
 * comes after the line that reports its window as shown.
 */
#include "SignatureControlHost.h"

#include "SignatureControl.h"

#include "quorl/rig/HandleTable.h"
#include "quorl/rig/Rig.h"
#include "quorl/rig/Trace.h"

#include <string>

using namespace quorl;
using rig::trace::Call;

namespace {

const char signatureControlClass[] = "{22F1AC1E-518D-4C33-9A3F-56C8F88F98CB}";

// The empty object registered in the handle table for a control; the control itself belongs to the
// host through m_control.
struct ControlEntry : rig::HandleTable::Object
{
};

// Arguments as the trace shows them; long texts by their length only.
std::string describe(const QVariant &value)
{
    if (!value.isValid())
        return "invalid";
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        // 64 characters are still quoted in full, 65 show only as a count, whatever the text
        // holds.
        return text.size() > 64 ? rig::trace::base64Length(text.size()) : rig::trace::quoted(text);
    }
    if (value.type() == QVariant::Bool)
        return value.toBool() ? "true" : "false";
    return value.toString().toStdString();
}

}  // namespace

SignatureControlHost::SignatureControlHost(QWidget *parent)
    : QWidget(parent)
{
}

SignatureControlHost::~SignatureControlHost()
{
    // A host deleted without clear() still lets its control go; the trace says so.
    if (m_control)
        rig::trace::error("control not cleared", rig::HandleTable::instance().describe(m_handle));
    // Comes after the error line, because clear() sets m_handle to 0.
    clear();
}

bool SignatureControlHost::setControl(const QString &classId)
{
    Call call("SignatureControlHost::setControl", {rig::trace::quoted(classId)});
    // Done before the checks, so a refused class also leaves the host without its former control.
    clear();
    if (classId != QLatin1String(signatureControlClass) || !rig::currentRig()->signatureControl.installed) {
        call.result("null");
        return false;
    }
    m_control = std::make_unique<quorl::signcontrol::SignatureControl>();
    m_handle = rig::HandleTable::instance().add("signatureControl", std::make_shared<ControlEntry>(), "setControl");
    call.result(rig::HandleTable::instance().describe(m_handle));
    return true;
}

QVariant SignatureControlHost::dynamicCall(const char *function, const QVariant &var1, const QVariant &var2,
                                           const QVariant &var3, const QVariant &var4, const QVariant &var5,
                                           const QVariant &var6, const QVariant &var7, const QVariant &var8)
{
    QVariantList arguments{var1, var2, var3, var4, var5, var6, var7, var8};
    // Parameters the caller left out arrive as invalid QVariants and are cut from the end, because
    // the control looks at the number of arguments. SetTimeout(int) with 60 passes on one
    // argument, not eight. An invalid one between valid ones keeps its place.
    while (!arguments.isEmpty() && !arguments.last().isValid())
        arguments.removeLast();
    std::string shown =
        rig::HandleTable::instance().describe(m_handle) + ", " + rig::trace::quoted(QString::fromUtf8(function));
    for (const QVariant &argument : arguments)
        shown += ", " + describe(argument);
    // The arguments go in as one joined string, since an initializer list cannot grow with their
    // number.
    Call call("SignatureControlHost::dynamicCall", {shown});
    const QVariant result = m_control ? m_control->call(QString::fromUtf8(function), arguments) : QVariant();
    call.result(describe(result));
    return result;
}

void SignatureControlHost::clear()
{
    if (!m_control)
        return;
    // The handle is described before its release; the line is written when this object goes out of
    // scope.
    Call call("SignatureControlHost::clear", {rig::HandleTable::instance().describe(m_handle)});
    m_control.reset();
    rig::HandleTable::instance().release(m_handle, "signatureControl", "clear");
    m_handle = 0;
}
