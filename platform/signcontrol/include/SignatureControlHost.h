#pragma once

// The container of the handwritten-signature control: our stand-in with the container's surface.
// A control is set by its class identifier, its methods are called by their signature texts,
// and clear() releases it:
//
//     SignatureControlHost host;
//     host.setControl(QStringLiteral("{22F1AC1E-518D-4C33-9A3F-56C8F88F98CB}"));
//     host.dynamicCall("SetTimeout(int)", 60);
//
// A method call without a control, or of a method the control lacks, answers an invalid QVariant.

#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

#define SIGNCONTROL_API __attribute__((visibility("default")))

namespace quorl::signcontrol {
class SignatureControl;
}

class SIGNCONTROL_API SignatureControlHost : public QWidget
{
public:
    explicit SignatureControlHost(QWidget *parent = nullptr);
    ~SignatureControlHost() override;

    // false when no control of that class can be created.
    bool setControl(const QString &classId);
    QVariant dynamicCall(const char *function, const QVariant &var1 = QVariant(), const QVariant &var2 = QVariant(),
                         const QVariant &var3 = QVariant(), const QVariant &var4 = QVariant(),
                         const QVariant &var5 = QVariant(), const QVariant &var6 = QVariant(),
                         const QVariant &var7 = QVariant(), const QVariant &var8 = QVariant());
    void clear();

private:
    std::unique_ptr<quorl::signcontrol::SignatureControl> m_control;
    uintptr_t m_handle = 0;
};
