/*
 * Turns a numeric nationality code into display text: codes 1 to 56 index a table, three further
 * codes have fixed texts, and the rest yield a text that carries the number itself, so the result
 * is never empty.
 */
#include "nationality_names.h"

#include <array>

namespace {

// Codes 1 to 56 in their standard order, each without its final "族".
const std::array<const char*, 56> kNames = {
    "汉",   "蒙古",   "回",   "藏",     "维吾尔",   "苗",   "彝",       "壮",     "布依",   "朝鲜", "满",   "侗",
    "瑶",   "白",     "土家", "哈尼",   "哈萨克",   "傣",   "黎",       "傈僳",   "佤",     "畲",   "高山", "拉祜",
    "水",   "东乡",   "纳西", "景颇",   "柯尔克孜", "土",   "达斡尔",   "仫佬",   "羌",     "布朗", "撒拉", "毛南",
    "仡佬", "锡伯",   "阿昌", "普米",   "塔吉克",   "怒",   "乌孜别克", "俄罗斯", "鄂温克", "德昂", "保安", "裕固",
    "京",   "塔塔尔", "独龙", "鄂伦春", "赫哲",     "门巴", "珞巴",     "基诺"};

}  // namespace

std::string nationalityName(int code) {
  if (code >= 1 && code <= static_cast<int>(kNames.size())) {
    // Codes count from 1 and the array from 0: code 1 gives 汉, code 56 gives 基诺.
    return kNames[code - 1];
  }
  switch (code) {
    case 59:
      return "穿青人";
    case 97:
      return "其他";
    case 98:
      return "外国血统中国籍人士";
    default:
      return "未知民族：" + std::to_string(code);
  }
}
