#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TextField;
class TextHolder;

// The slim bar above the editor's field that finds text in it and replaces it: a field "查找",
// the match count "N / M", previous and next, "区分大小写", and in its replace form a field
// "替换为" with "替换" and "全部替换". Matches are found off the UI thread, so a long text never
// holds up typing, and only the visible ones are highlighted.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    // Finds in `field`, which shows `holder`; both must outlive the bar.
    FindBar(TextField *field, TextHolder *holder, QWidget *parent = nullptr);

    // Shows the bar with the keyboard in its find field; `replacing` adds the replace row.
    void open(bool replacing);
    // Hides the bar and its highlights; the keyboard goes back to the editor's field.
    void close();
    void findNext();
    void findPrevious();
    // Replaces the selected match, if the selection is one, and goes on to the next match.
    void replaceCurrent();
    // Replaces every match as one change of the text, one undo step.
    void replaceAll();

    [[nodiscard]] QLineEdit *findField() const { return m_find; }
    [[nodiscard]] QLineEdit *replaceField() const { return m_replace; }
    [[nodiscard]] QToolButton *caseToggle() const { return m_caseSensitive; }
    // "N / M" (0 / M while no match is selected).
    [[nodiscard]] QString countText() const;
    [[nodiscard]] const QList<qsizetype> &matches() const { return m_matches; }

signals:
    // A search ended and its matches are shown.
    void searched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeLookColours();
    QWidget *buildFindRow();
    QWidget *buildReplaceRow();
    void search();
    void takeMatches(const QList<qsizetype> &matches);
    void selectMatch(qsizetype index);
    void highlightVisibleMatches();
    void showCount();
    [[nodiscard]] Qt::CaseSensitivity sensitivity() const;
    [[nodiscard]] bool selectionIsMatch() const;

    TextField *m_field;
    QPointer<TextHolder> m_holder;
    QLineEdit *m_find;
    QLabel *m_count;
    QToolButton *m_caseSensitive;
    QWidget *m_replaceRow;
    QLineEdit *m_replace;
    QString m_searchedText; // shares the text the matches were found in
    QList<qsizetype> m_matches;
    qsizetype m_matchLength = 0;
    qsizetype m_current = -1;
    int m_latestSearch = 0;
};
