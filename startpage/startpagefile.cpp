#include "startpage/startpagefile.h"

#include "platform/codepage.h"
#include "platform/filestore.h"
#include "startpage/makerconfig.h"


namespace MakerAddresses {
QString adPage() { return QStringLiteral("http://" TENDRO_AD_SERVER_HOST "/soft/AD.asp"); }
QString supportMail() { return QStringLiteral(TENDRO_SUPPORT_MAIL); }
QString productHomePage() { return QStringLiteral(TENDRO_HOME_PAGE); }
QString consumerAssociation() { return QStringLiteral(TENDRO_CONSUMER_ASSOCIATION); }
QString makerSite() { return QStringLiteral(TENDRO_MAKER_SITE); }
} // namespace MakerAddresses

QStringList StartPageLines()
{
    using namespace MakerAddresses;
    return {
        QStringLiteral("<html>"),
        QStringLiteral("<body>"),
        QStringLiteral("<p><font size=-1><b><font color=green>Tendro 4.5</font></b>&nbsp;&nbsp;&nbsp;&nbsp;  "
                       "技术支持：<a href=\"mailto:%1\">%1</a></font>").arg(supportMail()),
        QStringLiteral("<a href=\"%1\" target=\"_blank\">主页</a></p>").arg(productHomePage()),
        QStringLiteral("<p><h5><font color=red>我们只搜索信得过的购物网站！</font></h5></p>"),
        QStringLiteral("<p>"),
        QStringLiteral("<b><font color=Blue>消费维权</b></font>：◆<a href=\"%1\" target=\"p1\">中国消费者协会</a>")
            .arg(consumerAssociation()),
        QStringLiteral("<p><b><font color=Blue>网上购物常识：</b></font>："),
        QStringLiteral("<a href=\"javascript:window.showHelp('wgbd.chm');\">网上购物必读</a> &nbsp;&nbsp;"),
        QStringLiteral("<a href=\"%1/soft/drugstore.htm\"><font color=red>网上购药注意！</font></a>").arg(makerSite()),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
}

QByteArray StartPageFileBytes()
{
    QByteArray bytes;
    for (const QString &line : StartPageLines())
        bytes += Cp936::encodeLossless(line) + "\r\n";
    return bytes;
}

bool WriteStartPageFile(const QString &path)
{
    // Written at every start, on the way to the window's first picture: a copy that is already
    // right stays, and a new one does not wait for the disk (the next start writes it again).
    const QByteArray bytes = StartPageFileBytes();
    const FileStore::Contents current = FileStore::read(path);
    if (current.exists && current.error.isEmpty() && current.bytes == bytes)
        return true;
    return FileStore::replace(path, bytes, FileStore::Keep::ThroughProgramCrash).isEmpty();
}
