#pragma once

// Reply texts that more than one concern file sends to the page, the names the
// engine sends to its own dispatchers, and the page-load modes.

// A camera side's tag ("pri", "sub") followed by one of these names its lists.
inline constexpr char modelReplyTag[] = "Model:";
inline constexpr char resolutionReplyTag[] = "Resolution:";

// Names the engine sends to its own dispatchers. Each has an Equals row in
// quorl_socket_dispatch.cpp, and a static_assert there checks that it still does.
inline constexpr char closePageAction[] = "closeSignal";
inline constexpr char savePriStillAction[] = "savePhotoPriDev";
inline constexpr char startPriOrderAction[] = "startUploadVideoPri";
inline constexpr char stopPriRecordAction[] = "stopPriRecord";
inline constexpr char uploadStillsAction[] = "uploadImagefiles";
inline constexpr char priRecordCommand[] = "priRecord";
inline constexpr char subRecordCommand[] = "subRecord";

// Page-load modes ("html_loaded"): the page's mode text is matched by the parts it contains, so
// "single_pri" is also a "single" mode. The tray's open action loads the two-camera layout.
inline constexpr char oneCameraMode[] = "one";
inline constexpr char twoCameraMode[] = "two";
inline constexpr char singleCameraMode[] = "single";
inline constexpr char singleCameraModePrefix[] = "single_";
inline constexpr char singlePriMode[] = "single_pri";
inline constexpr char singleSubMode[] = "single_sub";
inline constexpr char priModeSuffix[] = "_pri";
inline constexpr char subModeSuffix[] = "_sub";
