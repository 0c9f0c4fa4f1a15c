#pragma once

#include "Objects.h"

#include "quorl/rig/TextTable.h"
#include "quorl/rig/Trace.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <utility>

// Handle values <-> objects, with the trace's accounting lines.
namespace quorl::dll {

inline std::string nameOf(const void *handle)
{
    return HandleTable::instance().describe(reinterpret_cast<uintptr_t>(handle));
}

template <class T>
typename KindOf<T>::Handle give(std::shared_ptr<T> object, const char *origin)
{
    const uintptr_t value = HandleTable::instance().add(KindOf<T>::name, std::move(object), origin);
    return reinterpret_cast<typename KindOf<T>::Handle>(value);
}

// The live object, or null (with an error line) for a null, unknown, released or mistyped handle;
// an optional handle may be null without a line.
template <class T>
std::shared_ptr<T> lookup(typename KindOf<T>::Handle handle, const rig::trace::Call &call, bool required = true)
{
    return std::static_pointer_cast<T>(
        HandleTable::instance().find(reinterpret_cast<uintptr_t>(handle), KindOf<T>::name, call.function(), required));
}

template <class T>
std::shared_ptr<T> takeBack(typename KindOf<T>::Handle handle, const rig::trace::Call &call)
{
    return std::static_pointer_cast<T>(
        HandleTable::instance().release(reinterpret_cast<uintptr_t>(handle), KindOf<T>::name, call.function()));
}

// "rect#5 (left, top, width, height)" while the rectangle lives.
inline std::string describeRect(QuorlRect handle)
{
    std::string text = nameOf(handle);
    const auto object = std::static_pointer_cast<Rect>(
        HandleTable::instance().peek(reinterpret_cast<uintptr_t>(handle), KindOf<Rect>::name));
    if (object) {
        const QRect &r = object->rect;
        text += " (" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ", " + std::to_string(r.width())
                + ", " + std::to_string(r.height()) + ")";
    }
    return text;
}

// Writes the call's line with the handle as its result.
template <class H>
H answerHandle(rig::trace::Call &call, H handle)
{
    call.result(nameOf(handle));
    return handle;
}

// Hands the caller the base64 text of the bytes (given back with QuorlGlobal_DestroyString) and
// writes the call's line with the text's length only.
inline char16_t *answerBase64(rig::trace::Call &call, const QByteArray &bytes)
{
    QString base64 = QString::fromLatin1(bytes.toBase64());
    const int length = base64.size();
    char16_t *text = rig::TextTable::instance().give(std::move(base64), call.function());
    call.result(rig::TextTable::instance().describe(text) + ' ' + rig::trace::base64Length(length));
    return text;
}

}  // namespace quorl::dll
