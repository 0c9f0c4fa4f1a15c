#include "quorlDll.h"
#include "quorl_socket.h"

#include <QtGlobal>

namespace {

// Camera property 5 holds the document size the camera frames.
constexpr int documentSizeProperty = 5;
constexpr int documentSizeA4 = 100;
constexpr int documentSizeA3 = 200;
// Flags of a property value: the value the control starts from, or a value stepped from it.
constexpr int startValueFlag = 1;
constexpr int steppedValueFlag = 0;

}  // namespace

HandlerEnd quorl_socket::showProperty(const Request &)
{
    if (priDevice)
        QuorlDevice_ShowProperty(priDevice, 0);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::changeToA4(const Request &)
{
    if (priDevice)
        QuorlDevice_SetCameraControl(priDevice, documentSizeProperty, documentSizeA4, steppedValueFlag);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::changeToA3(const Request &)
{
    if (priDevice)
        QuorlDevice_SetCameraControl(priDevice, documentSizeProperty, documentSizeA3, steppedValueFlag);
    return HandlerEnd::Finished;
}

// type2: the property id in hexadecimal; type3: "" or "0" back to the start value,
// "-1" or "1" one step down or up within the property's range.
HandlerEnd quorl_socket::setCameraControl(const Request &request)
{
    if (!priDevice)
        return HandlerEnd::Finished;
    const int property = request.type2.toInt(nullptr, 16);
    const int start = QuorlDevice_GetCameraControl(priDevice, property, QUORL_CONTROL_QUERY_CURRENT);
    const int low = QuorlDevice_GetCameraControl(priDevice, property, QUORL_CONTROL_QUERY_MIN);
    const int high = QuorlDevice_GetCameraControl(priDevice, property, QUORL_CONTROL_QUERY_MAX);
    const int step = QuorlDevice_GetCameraControl(priDevice, property, QUORL_CONTROL_QUERY_STEP);
    // Widened, so that no value the library answers can overflow the step.
    const qint64 down = qMax<qint64>(qint64(start) - step, low);
    const qint64 up = qMin<qint64>(qint64(start) + step, high);

    if (request.type3.isEmpty() || request.type3 == QLatin1String("0"))
        QuorlDevice_SetCameraControl(priDevice, property, start, startValueFlag);
    else if (request.type3 == QLatin1String("-1"))
        QuorlDevice_SetCameraControl(priDevice, property, int(down), steppedValueFlag);
    else if (request.type3 == QLatin1String("1"))
        QuorlDevice_SetCameraControl(priDevice, property, int(up), steppedValueFlag);
    return HandlerEnd::Finished;
}
