// Devices: enumeration, media types, resolutions, camera controls.
#include "CameraControls.h"
#include "Handles.h"
#include "Library.h"
#include "quorlDll.h"

#include "quorl/rig/Rig.h"
#include "quorl/rig/TextTable.h"

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;
using rig::trace::number;

namespace {

// The rig camera of a video-class index, or null.
const rig::RigCamera *cameraAt(const rig::RigState &rig, int deviceClass, int index)
{
    return deviceClass == QUORL_DEVICE_CLASS_VIDEO ? rig.camera(index) : nullptr;
}

// The rig camera behind an open device, or null when the handle or the camera is gone.
const rig::RigCamera *cameraOf(const rig::RigState &rig, const std::shared_ptr<Device> &device)
{
    return device ? rig.camera(device->camera) : nullptr;
}

// Returns QSize() when the camera is null, lacks the subtype or has no such index. That size is -1
// by -1, so the width and height calls answer -1 then, not 0.
QSize resolutionOf(const rig::RigCamera *camera, int subtype, int index)
{
    // Subtypes are bits: a camera with subtypes 3 passes for 1 and 2 but not for 4, and subtype 0
    // matches nothing.
    if (!camera || !(camera->subtypes & subtype))
        return {};
    const QVector<QSize> sizes = camera->resolutionsOf(subtype);
    return index >= 0 && index < sizes.size() ? sizes[index] : QSize();
}

}  // namespace

QUORL_API int QUORL_CALL QuorlGlobal_GetDevCount(int deviceClass)
{
    Call call("QuorlGlobal_GetDevCount", {number(deviceClass)});
    // Device classes other than video have no devices here and count as 0.
    if (!requireDevices(call) || deviceClass != QUORL_DEVICE_CLASS_VIDEO)
        return call.answer(0);
    return call.answer(static_cast<int>(rig::currentRig()->cameras.size()));
}

QUORL_API const char16_t *QUORL_CALL QuorlGlobal_GetFriendlyName(int deviceClass, int index)
{
    Call call("QuorlGlobal_GetFriendlyName", {number(deviceClass), number(index)});
    // Holds the rig state for the whole call, since camera points into it.
    const auto rig = rig::currentRig();
    const rig::RigCamera *camera = requireDevices(call) ? cameraAt(*rig, deviceClass, index) : nullptr;
    if (!camera) {
        call.result("null");
        return nullptr;
    }
    call.result(rig::trace::quoted(camera->name));
    // The caller gets a bare pointer, so the text must live on after this call; a local string
    // would be gone by then.
    return rig::TextTable::instance().keep(camera->name);
}

QUORL_API int QUORL_CALL QuorlGlobal_GetQuorlType(int deviceClass, int index)
{
    Call call("QuorlGlobal_GetQuorlType", {number(deviceClass), number(index)});
    const auto rig = rig::currentRig();
    const rig::RigCamera *camera = requireDevices(call) ? cameraAt(*rig, deviceClass, index) : nullptr;
    // 0 stands for no camera, whether the class, the index or the device check is the cause.
    return call.answer(camera ? camera->type : 0);
}

QUORL_API QuorlDevice QUORL_CALL QuorlGlobal_CreateDevice(int deviceClass, int index)
{
    Call call("QuorlGlobal_CreateDevice", {number(deviceClass), number(index)});
    const auto rig = rig::currentRig();
    // The camera must exist now, and the rig can make the call fail for this index alone.
    if (!requireDevices(call) || !cameraAt(*rig, deviceClass, index) || rig->fails(call.function(), index))
        return answerHandle<QuorlDevice>(call, nullptr);
    // The device stores the index, not the camera. Later calls look the camera up again in the
    // current rig, so an open handle stops finding it when it has gone.
    return answerHandle(call, give(std::make_shared<Device>(index), call.function()));
}

QUORL_API int QUORL_CALL QuorlDevice_Release(QuorlDevice device)
{
    Call call("QuorlDevice_Release", {nameOf(device)});
    // Releasing a device leaves the camera's control values in place, as they are kept by camera
    // index.
    return call.answer(takeBack<Device>(device, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlDevice_GetQuorlType(QuorlDevice device)
{
    Call call("QuorlDevice_GetQuorlType", {nameOf(device)});
    const rig::RigCamera *camera = cameraOf(*rig::currentRig(), lookup<Device>(device, call));
    return call.answer(camera ? camera->type : 0);
}

QUORL_API int QUORL_CALL QuorlDevice_GetSubtype(QuorlDevice device)
{
    Call call("QuorlDevice_GetSubtype", {nameOf(device)});
    const rig::RigCamera *camera = cameraOf(*rig::currentRig(), lookup<Device>(device, call));
    // All the camera's subtypes in one number, one bit each; the resolution calls below test their
    // subtype against it.
    return call.answer(camera ? camera->subtypes : 0);
}

QUORL_API int QUORL_CALL QuorlDevice_GetResolutionCountEx(QuorlDevice device, int subtype)
{
    Call call("QuorlDevice_GetResolutionCountEx", {nameOf(device), number(subtype)});
    const rig::RigCamera *camera = cameraOf(*rig::currentRig(), lookup<Device>(device, call));
    // The size of the list that the width and height calls index, so valid indexes run from 0 to
    // this count minus one.
    return call.answer(camera && (camera->subtypes & subtype) ? camera->resolutionsOf(subtype).size() : 0);
}

QUORL_API int QUORL_CALL QuorlDevice_GetResolutionWidthEx(QuorlDevice device, int subtype, int index)
{
    Call call("QuorlDevice_GetResolutionWidthEx", {nameOf(device), number(subtype), number(index)});
    const rig::RigCamera *camera = cameraOf(*rig::currentRig(), lookup<Device>(device, call));
    // Answers -1 for an index outside the list, a subtype the camera lacks, or a camera that is
    // gone.
    return call.answer(resolutionOf(camera, subtype, index).width());
}

QUORL_API int QUORL_CALL QuorlDevice_GetResolutionHeightEx(QuorlDevice device, int subtype, int index)
{
    Call call("QuorlDevice_GetResolutionHeightEx", {nameOf(device), number(subtype), number(index)});
    const rig::RigCamera *camera = cameraOf(*rig::currentRig(), lookup<Device>(device, call));
    return call.answer(resolutionOf(camera, subtype, index).height());
}

QUORL_API int QUORL_CALL QuorlDevice_ShowProperty(QuorlDevice device, QuorlWindow parent)
{
    Call call("QuorlDevice_ShowProperty", {nameOf(device), number(static_cast<long long>(parent))});
    // Shows no window; the answer tells whether the handle leads to a device.
    return call.answer(lookup<Device>(device, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlDevice_SetCameraControl(QuorlDevice device, int property, int value, int flag)
{
    Call call("QuorlDevice_SetCameraControl", {nameOf(device), number(property), number(value), number(flag)});
    const auto rig = rig::currentRig();
    const auto open = lookup<Device>(device, call);
    const rig::RigCamera *camera = cameraOf(*rig, open);
    // A camera that was found implies that open is not null, so the short circuit has to stay in
    // this order for open->camera.
    if (!camera || rig->fails(call.function(), open->camera))
        return call.answer(0);
    const rig::CameraControl range = camera->control(property);
    // Both ends are allowed: with a range of 0 to 10, the values 0 and 10 are stored, while 11
    // answers 0 and leaves the earlier value.
    if (value < range.min || value > range.max)
        return call.answer(0);
    // Stored under the camera index, so another device handle on the same camera reads it too.
    setCameraControlValue(open->camera, property, value);
    return call.answer(1);
}

QUORL_API int QUORL_CALL QuorlDevice_GetCameraControl(QuorlDevice device, int property, int query)
{
    Call call("QuorlDevice_GetCameraControl", {nameOf(device), number(property), number(query)});
    const auto open = lookup<Device>(device, call);
    const rig::RigCamera *camera = cameraOf(*rig::currentRig(), open);
    if (!camera)
        return call.answer(0);
    const rig::CameraControl range = camera->control(property);
    // Limits, step and default come from the rig, and the current value from the stored settings.
    // With a rig value of 5 and 8 set by the caller, the default query still answers 5 and the
    // current query 8; before any set, both answer 5.
    switch (query) {
    case QUORL_CONTROL_QUERY_MIN:
        return call.answer(range.min);
    case QUORL_CONTROL_QUERY_MAX:
        return call.answer(range.max);
    case QUORL_CONTROL_QUERY_STEP:
        return call.answer(range.step);
    case QUORL_CONTROL_QUERY_DEFAULT:
        return call.answer(range.value);
    case QUORL_CONTROL_QUERY_CURRENT:
        return call.answer(cameraControlValue(open->camera, property, range));
    default:
        return call.answer(0);
    }
}
