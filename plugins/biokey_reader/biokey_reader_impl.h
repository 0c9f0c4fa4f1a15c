// The fingerprint module: opened once, then one capture thread runs the
// template mode, the feature mode or both, and tells the host after each
// finger; the module compares the last template with the last feature.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "ZAZAPIt.h"
#include "jx.h"
#include "plugin_api.h"
#include "private_temp_folder.h"
#include "worker_thread.h"

class JXRbiokeyImpl {
 public:
  JXRbiokeyImpl();

  int Init();
  int Deinit();

  int GetTemplate(CardEventCallback callback, void* user);
  int StopGetTemplate();
  int GetTemplateData(unsigned char* buffer);
  int GetFeature(CardEventCallback callback, void* user);
  int StopGetFeature();
  int GetFeatureData(unsigned char* buffer);
  JxImage* GetImage();
  int Verify();

 private:
  struct Capture {
    CardEventCallback callback = nullptr;
    void* user = nullptr;
    std::vector<unsigned char> data;
    int length = 0;
  };

  // Switches `mode` on with a new callback pair; true when it was on already.
  bool armMode(std::atomic<bool>& mode, Capture& capture, CardEventCallback callback, void* user);
  // Starts the one capture thread if none runs; when it cannot, `mode` goes back to `wasOn`.
  int startCapturing(std::atomic<bool>& mode, bool wasOn);
  void ThreadFunc();
  void GetBiokeyTemplFun();
  void GetBiokeyFeatureFun();
  // Takes and uploads a finger image and hands it to the vendor as a file; false when a step failed.
  bool takeImage(const char* method, const char* fileName);
  // Keeps the uploaded image as the capture's data and calls its callback.
  void finish(const char* method, const char* successForm, Capture& capture, int event);
  int getData(const Capture& capture, unsigned char* buffer);

  int m_module = 0;
  quorl::plugin::WorkerThread m_worker;
  std::atomic<bool> m_templateMode{false};
  std::atomic<bool> m_featureMode{false};
  // Written by the capture thread only; the stored copies below are what getters see.
  std::vector<unsigned char> m_upload;
  int m_uploadLength = 0;
  quorl::plugin::PrivateTempFolder m_handOver{"biokey_reader"};
  std::mutex m_lock;
  std::vector<unsigned char> m_image;
  int m_imageLength = 0;
  int m_width = ZAZ_IMAGE_WIDTH;
  int m_height = ZAZ_IMAGE_HEIGHT;
  Capture m_template;
  Capture m_feature;
};
