#ifndef FILEWIDGET_H
#define FILEWIDGET_H

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

// The link viewer's folder tree: one folder with all its sub-folders, listed at once.
// Symbolic links are listed as entries of their own and never entered.
class FileWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit FileWidget(QWidget* parent = nullptr);

    int start(const QString& folder, const QString& pattern);
    QTreeWidgetItem* setFiles(QTreeWidgetItem* parent, const QString& folder,
        const QString& pattern);
    static bool validate(const QString& name, const QString& pattern);
    QStringList result() const;
    QString currentItemText() const;
    void removeCurrentItem();
    QString baseFolder() const { return base; }

signals:
    void accepted();

public slots:
    void activated(QTreeWidgetItem* item, int column = 0);
    QString getFileName(QTreeWidgetItem* item) const;

private:
    int fileCount = 0;
    QString base;
    QSet<QString> listing;
};

#endif
