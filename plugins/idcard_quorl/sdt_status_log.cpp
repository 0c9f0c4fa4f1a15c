/*
 * Looks a reader status up in a fixed table and logs its text at the level stored beside it. The
 * search is linear and ends at the first match, so a second row for the same status would have no
 * effect.
 */
#include "sdt_status_log.h"

#include "jx.h"

namespace {

// The level goes to jxWriteInfo as it stands, so a new row has to choose between 2 and 4 itself.
struct SdtStatusText {
  int status;
  const char* text;
  int level;
};

const SdtStatusText kTexts[] = {
    {0x01, "SAM 端口打开失败/端口尚未打开/端口号不合法!", 2},
    {0x02, "SAM PC 接收超时，在规定的时间内未接收到规定长度的数据!", 2},
    {0x03, "SAM 数据传输错误!", 2},
    {0x05, "SAM SAM_A 串口不可用，只有 SDT_GetCOMBaud 函数返回!", 2},
    {0x09, "SAM 打开文件失败!", 2},
    {0x10, "SAM 接收业务终端数据的校验和错!", 2},
    {0x11, "SAM 接收业务终端数据的长度错!", 2},
    {0x21, "SAM 接收业务终端的命令错误，包括命令中的各种数值或逻辑搭配错误!", 2},
    {0x23, "SAM 越权操作!", 2},
    {0x24, "SAM 无法识别的错误!", 2},
    {0x31, "SAM 居民身份证认证 SAM_A 失败!", 2},
    {0x32, "SAM_A 认证居民身份证失败!", 2},
    {0x33, "SAM 信息验证失败!", 2},
    {0x37, "SAM 指纹信息验证错误!", 2},
    {0x3F, "SAM  信息长度错误!", 2},
    {0x40, "SAM 无法识别的居民身份证类型!", 2},
    {0x41, "SAM  读居民身份证操作失败!", 2},
    {0x47, "SAM  取随机数失败!", 2},
    {0x60, "SAM_A 自检失败，不能接收命令!", 2},
    {0x66, "SAM_A 没经过授权， 无法使用", 2},
    {0x80, "SAM 寻找居民身份证失败!", 2},
    {0x81, "SAM 选取居民身份证失败!", 2},
    {0x90, "SAM 正常!", 4},
    {0x9F, "SAM 寻找居民身份证成功!", 4},
};

}  // namespace

void logSdtStatus(const char* step, int port, int status) {
  for (const SdtStatusText& entry : kTexts) {
    if (entry.status == status) {
      jxWriteInfo(entry.level, "[%s]port %d: %s ", step, port, entry.text);
      return;
    }
  }
}
