// Keeps the addresses and files that the program hands to the desktop, instead of starting other
// programs: a walk may run any table cell or follow any link of the guide.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <ostream>

class WalkUrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit WalkUrlCatcher(std::ostream& log) : log_(log)
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~WalkUrlCatcher() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    WalkUrlCatcher(const WalkUrlCatcher&) = delete;
    WalkUrlCatcher& operator=(const WalkUrlCatcher&) = delete;

public slots:
    void Open(const QUrl& url)
    {
        log_ << "    desktop: " << url.toString().toStdString() << " (not opened)\n";
    }

private:
    static constexpr const char* kSchemes[] = {"file", "http", "https", "mailto", "ftp"};
    std::ostream& log_;
};
