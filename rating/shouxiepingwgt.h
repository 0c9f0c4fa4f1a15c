#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class PenInput;
class QPushButton;

namespace Ui {
class shouxiepingWgt;
}

// The customer's satisfaction rating window, shown on the second screen. The customer picks one
// of five ratings, ticks the options that belong to it and submits; the rating message goes out
// through signal_pingjiaValue. Works by mouse, touch or the signature pad's pen.
class shouxiepingWgt : public QWidget
{
    Q_OBJECT

public:
    explicit shouxiepingWgt(QWidget *parent = nullptr);
    ~shouxiepingWgt() override;

    // Put into the message after "type:"; set by the engine.
    QString pingjiaType;

signals:
    void signal_mouseAction(int code, int x, int y);
    void signal_pingjiaValue(QString value);

public slots:
    void slot_mouseAction(int code, int x, int y);
    void btnsClicked();

private:
    // btn_11 to btn_15, rating 1 to 5.
    QList<QPushButton *> ratingButtons() const;
    void chooseRating(int rating);
    void submit();
    QString ratingMessage() const;

    std::unique_ptr<Ui::shouxiepingWgt> ui;
    int pingjiaKey = 5;
    std::unique_ptr<PenInput> penInput;
};
