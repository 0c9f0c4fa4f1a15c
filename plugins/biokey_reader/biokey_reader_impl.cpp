/*
 * Captures fingerprints on a worker thread and hands them to the host as raw grey images, while
 * the matching is left to the module. Init keeps the first open setting that works. GetTemplate
 * and GetFeature store a callback, switch their mode on and start the worker if it is not running.
 * Each pass takes an image, has the module generate a character from it, and lets finish publish
 * the image under m_lock and call back. Verify compares the module's two character buffers, so a
 * template and a feature must have been captured before it.
 */
#include "biokey_reader_impl.h"

#include "plugin_log.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace quorl::plugin;

namespace {

constexpr char kInit[] = "JXRbiokeyImpl::Init";
constexpr char kDeinit[] = "JXRbiokeyImpl::Deinit";
constexpr char kThread[] = "JXRbiokeyImpl::ThreadFunc";
constexpr char kTemplateStep[] = "JXRbiokeyImpl::GetBiokeyTemplFun";
constexpr char kFeatureStep[] = "JXRbiokeyImpl::GetBiokeyFeatureFun";
constexpr char kGetFeature[] = "JXRbiokeyImpl::GetFeature";
constexpr char kStopTemplate[] = "JXRbiokeyImpl::StopGetTemplate";
constexpr char kStopFeature[] = "JXRbiokeyImpl::StopGetFeature";
constexpr char kVerify[] = "JXRbiokeyImpl::BiokeyVerify";
constexpr char kTemplateFile[] = "ZAZFinger_Template.bmp";
constexpr char kFeatureFile[] = "ZAZFinger_Feature.bmp";
constexpr int kAddress = -1;
// Template and feature use separate buffers, so that capturing one leaves the other in place for
// ZAZMatch.
constexpr int kTemplateBuffer = 1;
constexpr int kFeatureBuffer = 2;
constexpr int kTemplatePage = 0;
constexpr int kSerialDevice = 1;
constexpr auto kStepPause = std::chrono::milliseconds(20);

// Fields stand in the argument order of ZAZOpenDeviceEx.
struct OpenSetting {
  int deviceType;
  int port;
  int baudCode;
  int packageSize;
  int deviceNumber;
};

// USB first, then the serial module at its usual speeds.
constexpr OpenSetting kOpenSettings[] = {
    {0, 0, 0, 2, 0}, {2, 0, 0, 2, 0}, {1, 0, 6, 2, 0}, {1, 0, 12, 2, 0},
    {1, 0, 2, 2, 0}, {1, 0, 1, 2, 0}, {1, 0, 4, 2, 0},
};

// The module's own code, so a failure can be told apart from the next one.
void logVendorError(const char* method, const char* entryPoint, int code) {
  jxWriteInfo(kLogInfo, "(%s) %s eror(%d)", method, entryPoint, code);
}

}  // namespace

// All four buffers get their full 256 * 288 = 73728 bytes once; the copies in finish rely on that
// size.
JXRbiokeyImpl::JXRbiokeyImpl() : m_upload(ZAZ_IMAGE_SIZE), m_image(ZAZ_IMAGE_SIZE) {
  m_template.data.resize(ZAZ_IMAGE_SIZE);
  m_feature.data.resize(ZAZ_IMAGE_SIZE);
}

int JXRbiokeyImpl::Init() {
  jxWriteInfo(kLogInfo, "(%s) 11111111111", kInit);
  for (const OpenSetting& setting : kOpenSettings) {
    const int result = ZAZOpenDeviceEx(&m_module, setting.deviceType, setting.port, setting.baudCode,
                                       setting.packageSize, setting.deviceNumber);
    if (result == 0) {
      logMethod(kLogLoadFailure, kInit, "init biokey success");
      return kOk;
    }
    logVendorError(kInit, "ZAZOpenDeviceEx", result);
    // A serial try opens the port before it finds no module there.
    if (setting.deviceType == kSerialDevice && m_module != 0) {
      ZAZCloseDeviceEx(m_module);
      m_module = 0;
    }
  }
  logMethod(kLogLoadFailure, kInit, "init biokey failed");
  return kFail;
}

// A module that will not close keeps the instance whole, so that the host can
// call DeinitBiokey again.
int JXRbiokeyImpl::Deinit() {
  jxWriteInfo(kLogLoadFailure, "(%s)111", kDeinit);
  // The worker must end before the module is closed, because its steps use m_module.
  m_worker.stop();
  jxWriteInfo(kLogLoadFailure, "(%s)222", kDeinit);
  jxWriteInfo(kLogLoadFailure, "(%s)333", kDeinit);
  jxWriteInfo(kLogLoadFailure, "(%s)4444", kDeinit);
  const int result = ZAZCloseDeviceEx(m_module);
  if (result != 0) {
    jxWriteInfo(kLogLoadFailure, "(%s) ZAZCloseDeviceEx eror(%d)", kDeinit, result);
    return kFail;
  }
  m_module = 0;
  logMethod(kLogLoadFailure, kDeinit, "deinit biokey success");
  return kOk;
}

int JXRbiokeyImpl::GetTemplate(CardEventCallback callback, void* user) {
  const bool wasOn = armMode(m_templateMode, m_template, callback, user);
  return startCapturing(m_templateMode, wasOn);
}

int JXRbiokeyImpl::GetFeature(CardEventCallback callback, void* user) {
  jxWriteInfo(kLogInfo, "(%s) GetFeature begin", kGetFeature);
  const bool wasOn = armMode(m_featureMode, m_feature, callback, user);
  jxWriteInfo(kLogInfo, "(%s) GetFeature begin00", kGetFeature);
  return startCapturing(m_featureMode, wasOn);
}

// The callback is stored before the mode goes on, so the worker cannot see the mode without it.
// Calling again while the mode is on replaces the callback. The returned former mode lets
// startCapturing put it back.
bool JXRbiokeyImpl::armMode(std::atomic<bool>& mode, Capture& capture, CardEventCallback callback, void* user) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    capture.callback = callback;
    capture.user = user;
  }
  return mode.exchange(true);
}

int JXRbiokeyImpl::startCapturing(std::atomic<bool>& mode, bool wasOn) {
  // One thread serves both modes: when the other capture already runs, switching the mode on is
  // enough.
  if (m_worker.running() || m_worker.start([this] { ThreadFunc(); }))
    return kOk;
  // No thread, no capture: the host must learn it and the mode is off again.
  mode = wasOn;
  return kFail;
}

int JXRbiokeyImpl::StopGetTemplate() {
  if (!m_worker.running())
    return kFail;
  jxWriteInfo(kLogInfo, "(%s) stop  get-template-success", kStopTemplate);
  // The mode is cleared as well, since a worker started later for features would otherwise take
  // templates again.
  m_templateMode = false;
  m_worker.stop();
  return kOk;
}

int JXRbiokeyImpl::StopGetFeature() {
  if (!m_worker.running())
    return kFail;
  jxWriteInfo(kLogInfo, "(%s) stop  get-Feature-success", kStopFeature);
  // Cleared for the same reason as in StopGetTemplate, with the two modes swapped.
  m_featureMode = false;
  m_worker.stop();
  jxWriteInfo(kLogInfo, "(%s) stop  get-Feature-success222222", kStopFeature);
  jxWriteInfo(kLogInfo, "(%s) stop  get-Feature-success33333", kStopFeature);
  return kOk;
}

// With both modes on, each pass takes a template and then a feature, with a pause after each. A
// stop is noticed only between passes, so finish checks for it again before it publishes anything.
void JXRbiokeyImpl::ThreadFunc() {
  jxWriteInfo(kLogInfo, "(%s) thread begin", kThread);
  while (!m_worker.stopRequested()) {
    if (m_templateMode) {
      GetBiokeyTemplFun();
      m_worker.sleepFor(kStepPause);
    }
    if (m_featureMode) {
      GetBiokeyFeatureFun();
      m_worker.sleepFor(kStepPause);
    }
    // Without this pause the loop would spin at full speed while both modes are off.
    if (!m_templateMode && !m_featureMode)
      m_worker.sleepFor(kStepPause);
  }
  jxWriteInfo(kLogInfo, "(%s) thread end", kThread);
}

// A failing step ends the pass without a callback, and the next pass starts again with a new
// image. Page 0 is overwritten each time, so the module stores only the latest template.
void JXRbiokeyImpl::GetBiokeyTemplFun() {
  if (!takeImage(kTemplateStep, kTemplateFile))
    return;
  int result = ZAZGenChar(m_module, kAddress, kTemplateBuffer);
  if (result != 0)
    return logVendorError(kTemplateStep, "ZAZGenChar", result);
  result = ZAZStoreChar(m_module, kAddress, kTemplateBuffer, kTemplatePage);
  if (result != 0)
    return logVendorError(kTemplateStep, "ZAZStoreChar", result);
  result = ZAZLoadChar(m_module, kAddress, kTemplateBuffer, kTemplatePage);
  if (result != 0)
    return logVendorError(kTemplateStep, "ZAZLoadChar", result);
  finish(kTemplateStep, "(%s) success,ImgLen= %d", m_template, kEventBiokeyTemplate);
}

void JXRbiokeyImpl::GetBiokeyFeatureFun() {
  if (!takeImage(kFeatureStep, kFeatureFile))
    return;
  const int result = ZAZGenChar(m_module, kAddress, kFeatureBuffer);
  if (result != 0)
    return logVendorError(kFeatureStep, "ZAZGenChar", result);
  finish(kFeatureStep, "(%s)  success,ImgLen= %d", m_feature, kEventBiokeyFeature);
}

// The BMP hand-over file holds a fingerprint: it lives in the private
// temporary folder and goes as soon as the vendor has written it.
bool JXRbiokeyImpl::takeImage(const char* method, const char* fileName) {
  // Not logged, because with no finger on the sensor this fails on every pass, about every 20 ms.
  if (ZAZGetImage(m_module, kAddress) != 0)
    return false;
  // Cleared so that a shorter upload is followed by zeros and not by the previous finger's bytes.
  std::fill(m_upload.begin(), m_upload.end(), 0);
  m_uploadLength = 0;
  int result = ZAZUpImage(m_module, kAddress, m_upload.data(), &m_uploadLength);
  if (result != 0) {
    logVendorError(method, "ZAZUpImage", result);
    return false;
  }
  const std::string path = m_handOver.filePath(fileName);
  result = ZAZImgData2BMP(m_upload.data(), path.c_str());
  // Runs before the result is checked, so that a file left by a failed write goes too.
  if (!path.empty())
    ::unlink(path.c_str());
  if (result != 0) {
    logVendorError(method, "ZAZImgData2BMP", result);
    return false;
  }
  return true;
}

void JXRbiokeyImpl::finish(const char* method, const char* successForm, Capture& capture, int event) {
  CardEventCallback callback;
  void* user;
  // Keeps the copy below within its buffers whatever length was reported: 80000 becomes 73728 and
  // a negative length becomes 0.
  const int length = std::clamp(m_uploadLength, 0, static_cast<int>(ZAZ_IMAGE_SIZE));
  {
    std::lock_guard<std::mutex> lock(m_lock);
    callback = capture.callback;
    user = capture.user;
    // Once a stop is requested the capture is dropped: neither the image nor the data changes, and
    // the host gets no event.
    if (!callback || m_worker.stopRequested())
      return;
    // Copies the whole buffer and not just `length` bytes, so nothing of an older image remains
    // behind a short one.
    std::memcpy(m_image.data(), m_upload.data(), m_image.size());
    m_imageLength = length;
    m_width = ZAZ_IMAGE_WIDTH;
    m_height = ZAZ_IMAGE_HEIGHT;
    std::memcpy(capture.data.data(), m_upload.data(), static_cast<size_t>(length));
    capture.length = length;
  }
  jxWriteInfo(kLogInfo, successForm, method, length);
  // Called after m_lock is released: the host may fetch the data or the image from inside the
  // callback, and those methods take the same lock.
  callback(event, user);
}

int JXRbiokeyImpl::GetTemplateData(unsigned char* buffer) { return getData(m_template, buffer); }

int JXRbiokeyImpl::GetFeatureData(unsigned char* buffer) { return getData(m_feature, buffer); }

// A full capture answers a null buffer with 73728 + 1 = 73729. Otherwise `buffer` must have room
// for that many bytes, as a zero is written after the image.
int JXRbiokeyImpl::getData(const Capture& capture, unsigned char* buffer) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!buffer)
    return capture.length + 1;
  std::memcpy(buffer, capture.data.data(), static_cast<size_t>(capture.length));
  buffer[capture.length] = 0;
  return kOk;
}

// Each capture's image can be taken once.
JxImage* JXRbiokeyImpl::GetImage() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Refuses an image that is missing or already taken, and also one with an odd length.
  if (m_imageLength == 0 || m_imageLength % 2 != 0 || m_width == 0 || m_height == 0)
    return nullptr;
  const int size[2] = {m_width, m_height};
  JxImage* image = jxCreateImage(size, 1, m_image.data(), m_width, 1);
  // Marks the image as taken until finish publishes another. The template and feature data stay
  // readable.
  m_imageLength = 0;
  m_width = 0;
  m_height = 0;
  return image;
}

// Returns the module's score as it is. A failed comparison gives kFail, and the reason is only in
// the log.
int JXRbiokeyImpl::Verify() {
  int score = -1;
  const int result = ZAZMatch(m_module, kAddress, &score);
  if (result != 0) {
    logVendorError(kVerify, "ZAZMatch", result);
    return kFail;
  }
  return score;
}
