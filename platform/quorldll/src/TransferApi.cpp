// HTTP and FTP sessions: real requests through libcurl. The caller's thread waits for each
// request, so every request is bounded by the rig's connect and total time-outs.
#include "Handles.h"
#include "ImageCodec.h"
#include "quorlDll.h"
#include "urlsecrets.h"

#include "quorl/rig/Rig.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <memory>

using namespace quorl;
using namespace quorl::dll;
using rig::trace::Call;

namespace quorl::dll {

// A session is no open connection, just a checked address. It is constant after construction, and
// each request builds its own libcurl handle from it.
struct HttpSession : HandleTable::Object
{
    explicit HttpSession(QUrl url)
        : url(std::move(url))
    {
    }
    const QUrl url;
};

// A type of its own, though it holds the same data, so that HTTP and FTP handles are looked up as
// different kinds.
struct FtpSession : HandleTable::Object
{
    explicit FtpSession(QUrl url)
        : url(std::move(url))
    {
    }
    const QUrl url;
};

template <>
struct KindOf<HttpSession>
{
    static constexpr const char *name = "http";
    using Handle = QuorlHttp;
};

template <>
struct KindOf<FtpSession>
{
    static constexpr const char *name = "ftp";
    using Handle = QuorlFtp;
};

}  // namespace quorl::dll

namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Mime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using Commands = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The address with its secrets hidden as the service's log hides them; an address that does not
// parse shows its length only, since it may still hold one.
std::string shownUrl(const char16_t *text)
{
    if (!text)
        return "null";
    const QString raw = QString::fromUtf16(text);
    // Strict parsing, as in sessionUrl, so an address the session would refuse as malformed is not
    // printed here either.
    if (!QUrl(raw, QUrl::StrictMode).isValid())
        return "<url " + std::to_string(raw.size()) + " chars>";
    return rig::trace::quoted(withoutUrlSecrets(raw));
}

// A session address: a valid URL of one of the schemes, with a host.
QUrl sessionUrl(const char16_t *text, std::initializer_list<const char *> schemes)
{
    if (!text)
        return {};
    const QUrl url(QString::fromUtf16(text), QUrl::StrictMode);
    // QUrl also accepts relative addresses: "scans/a.jpg" is valid but has no host, so it is
    // refused here.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    for (const char *scheme : schemes) {
        if (url.scheme() == QLatin1String(scheme))
            return url;
    }
    // An empty URL is the sign of refusal that the create calls test for.
    return {};
}

// Names that travel inside FTP commands: a line break would start a command of its own.
bool plainCommandText(const QString &text)
{
    for (const QChar c : text) {
        // Refuses the control characters, among them CR (0x0d) and LF (0x0a), and DEL. Spaces and
        // letters beyond ASCII pass, and so does an empty text, which callers must test for
        // themselves.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// Reporting the full size tells libcurl that the data was consumed; a smaller number would abort
// the transfer. Without this callback the server's answer would be written to standard output.
size_t discardAnswer(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// Sets what all requests share; the caller adds the upload, form or command. The result is empty
// if libcurl cannot create a handle, so it must be tested before use.
Easy newRequest(const QUrl &url, const char *protocols)
{
    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy)
        return easy;
    // Read for each request, so changed time-outs also apply to sessions that already exist.
    const rig::RigTransfer bounds = rig::currentRig()->transfer;
    const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
    curl_easy_setopt(easy.get(), CURLOPT_URL, address.constData());  // copied by libcurl
    // libcurl refuses any scheme outside this comma-separated list.
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, protocols);
    // Keeps libcurl from using signals for its time-outs, which would disturb a process with
    // several threads.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    // The options are read through variable arguments as long, so the casts are required. libcurl
    // takes 0 as its default connect limit here, and as no limit for the total time below.
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(bounds.connectTimeoutMs));
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(bounds.timeoutMs));
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discardAnswer);
    return easy;
}

// The session's folder with a trailing "/", so that names below it stay below it.
QString folderOf(const QUrl &session)
{
    // The path comes back decoded, which is why the upload sets it again in decoded mode. "/scans"
    // becomes "/scans/", and an empty path becomes "/".
    QString folder = session.path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace

QUORL_API QuorlHttp QUORL_CALL QuorlGlobal_CreateHttp(const char16_t *url)
{
    Call call("QuorlGlobal_CreateHttp", {shownUrl(url)});
    // Only the form of the address is checked. No connection is made, so an unreachable server
    // shows up at the first upload.
    const QUrl address = sessionUrl(url, {"http", "https"});
    if (address.isEmpty())
        return answerHandle<QuorlHttp>(call, nullptr);
    return answerHandle(call, give(std::make_shared<HttpSession>(address), call.function()));
}

QUORL_API int QUORL_CALL QuorlHttp_Release(QuorlHttp http)
{
    Call call("QuorlHttp_Release", {nameOf(http)});
    return call.answer(takeBack<HttpSession>(http, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlHttp_UploadImageFile(QuorlHttp http, const char16_t *path, const char16_t *field,
                                                   int option, void *user)
{
    Call call("QuorlHttp_UploadImageFile", {nameOf(http), rig::trace::quoted(path), rig::trace::quoted(field),
                                            rig::trace::number(option), rig::trace::pointer(user)});
    const auto session = lookup<HttpSession>(http, call);
    const QString file = localPath(path);
    // A folder or a missing file is refused before any request is built.
    if (!session || !QFileInfo(file).isFile())
        return call.answer(0);
    Easy easy = newRequest(session->url, "http,https");
    if (!easy)
        return call.answer(0);
    Mime form(curl_mime_init(easy.get()), &curl_mime_free);
    curl_mimepart *part = curl_mime_addpart(form.get());
    // A null or empty field name falls back to "file".
    const QString fieldName = field && *field ? QString::fromUtf16(field) : QStringLiteral("file");
    // libcurl copies the name, so the temporary byte array may go at the end of the statement.
    curl_mime_name(part, fieldName.toUtf8().constData());
    // Only the file's name is recorded here and its content is read during the transfer, so the
    // file must stay in place until the request has been performed.
    if (curl_mime_filedata(part, QFile::encodeName(file).constData()) != CURLE_OK)
        return call.answer(0);
    // Attaching the form also turns the request into a POST.
    curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, form.get());
    long status = 0;
    // libcurl counts any complete HTTP answer as success, a 404 included, so the status has to be
    // fetched and judged separately.
    const bool sent = curl_easy_perform(easy.get()) == CURLE_OK
                      && curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
    // Locals are destroyed in reverse order, so without this reset the form would be freed first.
    easy.reset();  // the request still points at the form until it is gone
    // 204 answers 1; 302 answers 0, because redirects are not followed, and so does 500.
    return call.answer(sent && status >= 200 && status < 300 ? 1 : 0);
}

QUORL_API QuorlFtp QUORL_CALL QuorlGlobal_CreateFtp(const char16_t *url)
{
    Call call("QuorlGlobal_CreateFtp", {shownUrl(url)});
    const QUrl address = sessionUrl(url, {"ftp", "ftps"});
    if (address.isEmpty())
        return answerHandle<QuorlFtp>(call, nullptr);
    return answerHandle(call, give(std::make_shared<FtpSession>(address), call.function()));
}

QUORL_API int QUORL_CALL QuorlFtp_Release(QuorlFtp ftp)
{
    Call call("QuorlFtp_Release", {nameOf(ftp)});
    return call.answer(takeBack<FtpSession>(ftp, call) ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlFtp_Upload(QuorlFtp ftp, int mode, const char16_t *path, const char16_t *remoteName,
                                         int option, void *user)
{
    Call call("QuorlFtp_Upload",
              {nameOf(ftp), rig::trace::number(mode), rig::trace::quoted(path), rig::trace::quoted(remoteName),
               rig::trace::number(option), rig::trace::pointer(user)});
    const auto session = lookup<FtpSession>(ftp, call);
    const QFileInfo file(localPath(path));
    if (!session || !file.isFile())
        return call.answer(0);
    // Without a remote name the file keeps its local one. Either may end up in an FTP command, so
    // the check below covers both.
    const QString name = remoteName && *remoteName ? QString::fromUtf16(remoteName) : file.fileName();
    if (!plainCommandText(name))
        return call.answer(0);
    // Declared before the request, so it is closed after the request that reads from it is gone.
    // Binary mode keeps the bytes unchanged.
    std::unique_ptr<FILE, decltype(&std::fclose)> source(
        std::fopen(QFile::encodeName(file.filePath()).constData(), "rb"), &std::fclose);
    if (!source)
        return call.answer(0);
    QUrl target = session->url;
    // In decoded mode the name is taken literally: "/scans" and "a#1.jpg" give "/scans/a%231.jpg"
    // in the encoded address, where a plain "#" would start a fragment and cut the name short.
    target.setPath(folderOf(target) + name, QUrl::DecodedMode);
    Easy easy = newRequest(target, "ftp,ftps");
    if (!easy)
        return call.answer(0);
    curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
    // No read callback is set, so libcurl reads this FILE with its default, fread.
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, source.get());
    // This option needs a curl_off_t, which also holds sizes beyond 2 GB.
    curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    return call.answer(curl_easy_perform(easy.get()) == CURLE_OK ? 1 : 0);
}

QUORL_API int QUORL_CALL QuorlFtp_CreateDir(QuorlFtp ftp, const char16_t *folder)
{
    Call call("QuorlFtp_CreateDir", {nameOf(ftp), rig::trace::quoted(folder)});
    const auto session = lookup<FtpSession>(ftp, call);
    const QString name = folder ? QString::fromUtf16(folder) : QString();
    // Emptiness is tested separately, because plainCommandText accepts an empty name.
    if (!session || name.isEmpty() || !plainCommandText(name))
        return call.answer(0);
    // A leading "/" makes the name a full path on the server; otherwise it goes below the
    // session's folder: "/scans" and "day" give "/scans/day".
    const QString where = name.startsWith(QLatin1Char('/')) ? name : folderOf(session->url) + name;
    QUrl root = session->url;
    // The request addresses the root, so its outcome does not hang on entering the session's
    // folder, which may not exist yet.
    root.setPath(QStringLiteral("/"));
    Easy easy = newRequest(root, "ftp,ftps");
    if (!easy)
        return call.answer(0);
    // The folder goes to the server as one command after login; no transfer follows.
    const QByteArray command = "MKD " + where.toUtf8();
    // The list keeps its own copy of the command.
    Commands commands(curl_slist_append(nullptr, command.constData()), &curl_slist_free_all);
    curl_easy_setopt(easy.get(), CURLOPT_QUOTE, commands.get());
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    // A command the server refuses fails the whole request, so a folder it will not create answers
    // 0.
    const bool made = curl_easy_perform(easy.get()) == CURLE_OK;
    easy.reset();  // before the command list it points at
    return call.answer(made ? 1 : 0);
}
