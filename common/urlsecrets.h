#pragma once

#include <QString>

// The text with the secrets of the URLs in it hidden: the whole userinfo ("scheme://***@")
// and the values of password query keys ("password=***").
QString withoutUrlSecrets(QString text);
