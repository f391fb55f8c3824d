#include "usershops/shopeditor.h"

#include "usershops/shopdirectory.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace UserShops;

ShopEditor::ShopEditor(const ShopDirectory *shops, int editing, QWidget *parent)
    : QDialog(parent)
    , m_shops(shops)
    , m_editing(editing)
{
    setWindowTitle(QStringLiteral("Tendro - ") + (editing >= 0 ? QStringLiteral("修改网店") : QStringLiteral("添加网店")));
    setObjectName(QStringLiteral("ShopEditor"));

    nameEdit = new QLineEdit;
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    categoryBox = new QComboBox;
    categoryBox->setObjectName(QStringLiteral("categoryBox"));
    categoryBox->setEditable(true);
    categoryBox->setInsertPolicy(QComboBox::NoInsert);
    // The categories the tree already shows, in its order, so a new shop joins one of them.
    QStringList categories;
    for (int i = 0; i < shops->count(); ++i) {
        if (shops->exists(i) && !categories.contains(shops->category(i)))
            categories << shops->category(i);
    }
    categoryBox->addItems(categories);
    categoryBox->setCurrentIndex(0);
    homeEdit = new QLineEdit;
    homeEdit->setObjectName(QStringLiteral("homeEdit"));
    homeEdit->setPlaceholderText(QStringLiteral("https://www.example.com/"));
    searchEdit = new QLineEdit;
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("https://www.example.com/search?q=%s"));
    searchEdit->setToolTip(QStringLiteral("用 %s 标出关键词的位置，可在查询部分，也可在路径中。"));
    charsetBox = new QComboBox;
    charsetBox->setObjectName(QStringLiteral("charsetBox"));
    for (const Charset charset : {Charset::Utf8, Charset::Gbk, Charset::Gb18030})
        charsetBox->addItem(charsetName(charset), int(charset));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("名称(&N)："), nameEdit);
    form->addRow(QStringLiteral("分类(&C)："), categoryBox);
    form->addRow(QStringLiteral("首页地址(&H)："), homeEdit);
    form->addRow(QStringLiteral("搜索地址(&S)："), searchEdit);
    form->addRow(QStringLiteral("关键词字符集(&E)："), charsetBox);

    problemLabel = new QLabel;
    problemLabel->setObjectName(QStringLiteral("problemLabel"));
    problemLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    problemLabel->setWordWrap(true);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (problem().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problemLabel);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());

    for (QLineEdit *edit : {nameEdit, homeEdit, searchEdit})
        connect(edit, &QLineEdit::textChanged, this, &ShopEditor::recheck);
    connect(categoryBox, &QComboBox::editTextChanged, this, &ShopEditor::recheck);
    recheck();
}

void ShopEditor::setShop(const UserShop &shop)
{
    m_original = shop;
    nameEdit->setText(shop.name);
    categoryBox->setEditText(shop.category);
    homeEdit->setText(shop.homeUrl);
    searchEdit->setText(shop.searchUrl);
    charsetBox->setCurrentIndex(charsetBox->findData(int(shop.charset)));
    recheck();
}

UserShop ShopEditor::shop() const
{
    UserShop shop = m_original;
    shop.name = nameEdit->text().trimmed();
    shop.category = categoryBox->currentText().trimmed();
    shop.homeUrl = homeEdit->text().trimmed();
    shop.searchUrl = searchEdit->text().trimmed();
    shop.charset = Charset(charsetBox->currentData().toInt());
    // A changed address is the user's own, no longer the documented one.
    if (shop.searchUrl != m_original.searchUrl || shop.charset != m_original.charset) {
        shop.source.clear();
        shop.checked.clear();
    }
    return shop;
}

QString ShopEditor::problem() const
{
    return m_shops->checkShop(shop(), m_editing);
}

void ShopEditor::recheck()
{
    const QString reason = problem();
    problemLabel->setText(reason);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
}
