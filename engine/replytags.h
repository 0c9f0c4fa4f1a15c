#pragma once

// Reply texts that more than one concern file sends to the page, and the names
// the engine sends to its own dispatchers.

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
