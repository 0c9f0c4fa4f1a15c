/*
 * Turns clicks and pen taps into one rating message. A pen point passes from the polling thread to
 * the GUI thread through signal_mouseAction; slot_mouseAction then finds the control under it and
 * either toggles a box or emits the button's clicked, so pen and mouse share btnsClicked. That
 * slot stores a rating in pingjiaKey and refills the boxes, or submits. The message is built from
 * pingjiaKey and the boxes' ticks.
 */
#include "shouxiepingwgt.h"

#include "peninput.h"
#include "ui_shouxiepingwgt.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

struct RatingOptions
{
    const char *box1Text;
    const char *box2Text;  // empty: the rating has one option only
    int box1Code;
    int box2Code;
};

// By rating 1 to 5.
const RatingOptions ratingOptions[] = {
    {"该事项在综合窗口收件，一个窗口受理", "该事项可以实行容缺受理", 501, 502},
    {"办理该事项不需要提交由政府部门出具", "办理该事项不需要提交政府部门出具的材料", 503, 504},
    {"该事项无需到实体大厅办理，可以在线办理", "该事项可以使用自助机在任何时候办理", 505, 506},
    {"该事项可以在本市范围内就近的实体大厅办理", "该事项可以在本省范围内就近的实体大厅办理", 507, 508},
    {"该事项可以在全国范围内就近的实体大厅办理", "", 509, 0},
};
const int lowestRating = 1;
const int highestRating = 5;
// Lies outside 1 to 5, so after a submit isRating() fails until a rating is chosen again.
const int submittedRating = -1;

bool isRating(int rating)
{
    return rating >= lowestRating && rating <= highestRating;
}

const RatingOptions &optionsOf(int rating)
{
    // No bounds check here: callers test isRating() first. Rating 1 reads index 0, rating 5 index
    // 4.
    return ratingOptions[rating - lowestRating];
}

// The pen maps onto the second screen; without one every point is (0, 0).
QSize secondScreenSize()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            return screen->geometry().size();
    }
    return QSize();
}

}  // namespace

shouxiepingWgt::shouxiepingWgt(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::shouxiepingWgt>())
{
    Q_INIT_RESOURCE(rating);
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);

    connect(this, &shouxiepingWgt::signal_mouseAction, this, &shouxiepingWgt::slot_mouseAction);
    for (QPushButton *button : ratingButtons())
        connect(button, &QPushButton::clicked, this, &shouxiepingWgt::btnsClicked);
    connect(ui->btn_yes, &QPushButton::clicked, this, &shouxiepingWgt::btnsClicked);

    // The callback runs on the polling thread. Emitting from there makes the automatic connection
    // queue the call, so slot_mouseAction touches the widgets on the GUI thread only.
    penInput = std::make_unique<PenInput>(PenInput::programFolderLibrary(), secondScreenSize(),
                                          [this](int x, int y) { emit signal_mouseAction(3024, x, y); });

    for (QPushButton *button : ratingButtons()) {
        button->setCheckable(true);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    // Goes through btnsClicked like a real click, so the window starts with rating 1 and its texts
    // instead of pingjiaKey's initial 5.
    emit ui->btn_11->clicked(false);
}

// The pen thread ends before the form it clicks goes.
shouxiepingWgt::~shouxiepingWgt()
{
    penInput.reset();
}

void shouxiepingWgt::btnsClicked()
{
    // sender() is null when the slot is called directly rather than by a signal; nothing happens
    // then.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // A pen tap only emits clicked, which does not check the button by itself.
    button->setChecked(true);
    const QString name = button->objectName();
    if (name == QLatin1String("btn_yes")) {
        submit();
        return;
    }
    // btn_13 has index 2 and gives rating 3. A button outside the list has index -1 and gives 0,
    // which isRating() rejects.
    const int rating = ratingButtons().indexOf(button) + lowestRating;
    if (isRating(rating))
        chooseRating(rating);
}

QList<QPushButton *> shouxiepingWgt::ratingButtons() const
{
    return {ui->btn_11, ui->btn_12, ui->btn_13, ui->btn_14, ui->btn_15};
}

// Each rating resets the boxes to its own options, all ticked.
void shouxiepingWgt::chooseRating(int rating)
{
    pingjiaKey = rating;
    const RatingOptions &options = optionsOf(rating);
    ui->box_1->setText(QString::fromUtf8(options.box1Text));
    ui->box_2->setText(QString::fromUtf8(options.box2Text));
    ui->box_1->setVisible(true);
    ui->box_1->setChecked(true);
    const bool hasSecondOption = options.box2Code != 0;
    ui->box_2->setVisible(hasSecondOption);
    ui->box_2->setChecked(hasSecondOption);
}

// Rating 2 with type T and both boxes ticked gives "getpingjia:type:T;pingjiakey:2;503;504;".
// Without a valid rating only the prefix is returned.
QString shouxiepingWgt::ratingMessage() const
{
    QString message = QStringLiteral("getpingjia:");
    if (!isRating(pingjiaKey))
        return message;
    const RatingOptions &options = optionsOf(pingjiaKey);
    message += QStringLiteral("type:") + pingjiaType + QLatin1Char(';');
    message += QStringLiteral("pingjiakey:") + QString::number(pingjiaKey) + QLatin1Char(';');
    if (ui->box_1->isChecked())
        message += QString::number(options.box1Code) + QLatin1Char(';');
    if (options.box2Code != 0 && ui->box_2->isChecked())
        message += QString::number(options.box2Code) + QLatin1Char(';');
    return message;
}

void shouxiepingWgt::submit()
{
    // Built before pingjiaKey is reset below, since the reset would leave only the prefix.
    const QString message = ratingMessage();
    if (isRating(pingjiaKey)) {
        // The second box counts only where the rating has a code for it, the same test as in
        // ratingMessage(), so a message that passes carries at least one code.
        const bool secondCounts = optionsOf(pingjiaKey).box2Code != 0 && ui->box_2->isChecked();
        if (!ui->box_1->isChecked() && !secondCounts) {
            ui->lab_tip->setText(QStringLiteral("必须勾选一项，才能提交评价"));
            return;
        }
    }
    emit signal_pingjiaValue(message);
    pingjiaKey = submittedRating;
    hide();
}

void shouxiepingWgt::slot_mouseAction(int code, int x, int y)
{
    Q_UNUSED(code)
    // A submitted (hidden) window takes no more taps: the customer cannot see what they would hit.
    if (!isVisible())
        return;
    const QPoint point(x, y);
    for (QPushButton *button : ratingButtons()) {
        if (button->geometry().contains(point)) {
            emit button->clicked(false);
            return;
        }
    }
    // Boxes are toggled directly; their state is read only when the rating is submitted.
    for (QCheckBox *box : {ui->box_1, ui->box_2}) {
        if (box->geometry().contains(point)) {
            box->setChecked(!box->isChecked());
            return;
        }
    }
    if (ui->btn_yes->geometry().contains(point))
        emit ui->btn_yes->clicked(false);
}
