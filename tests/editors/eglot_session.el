;;; eglot_session.el --- opens a table in Emacs with eglot and prints what flymake shows  -*- lexical-binding: t; -*-

;; Run by emacs_eglot_test.py after editors/emacs/molvar-tables.el:
;;   emacs --batch -l molvar-tables.el -l eglot_session.el TABLE
;; Prints "DIAGNOSTIC <line>:<column> <type> <text>" for each finding flymake holds for the
;; table, "HOVER <text>" for a hover at the first "<Front_Width>" number, "COMPLETION <names>"
;; from eglot's completion at the first "<Component>" text and "DEFINITION <file>:<line>" from
;; eglot's xref there; exits 0 once the findings arrived, 1 when none came within the time.

(require 'cl-lib)
(require 'flymake)

(setq molvar-tables-server (getenv "MOLVAR_LSP"))
(setq eglot-sync-connect t)
(setq flymake-no-changes-timeout nil)

(let ((table (car command-line-args-left)))
  (setq command-line-args-left nil)
  (find-file table)
  ;; eglot-ensure connects after the command that opened the file, as in the editor's loop.
  (run-hooks 'post-command-hook)
  (unless (eglot-current-server)
    (message "eglot did not connect")
    (kill-emacs 1))
  (flymake-start)
  (let ((deadline (+ (float-time) 20)))
    (while (and (null (flymake-diagnostics)) (< (float-time) deadline))
      (accept-process-output nil 0.1)
      (flymake-start)))
  (dolist (d (flymake-diagnostics))
    (save-excursion
      (goto-char (flymake-diagnostic-beg d))
      (princ (format "DIAGNOSTIC %d:%d %s %s\n" (line-number-at-pos) (1+ (current-column))
                     (flymake-diagnostic-type d) (flymake-diagnostic-text d)))))
  (goto-char (point-min))
  (search-forward "<Front_Width>")
  (let ((hover (jsonrpc-request (eglot-current-server) :textDocument/hover
                                (eglot--TextDocumentPositionParams))))
    (princ (format "HOVER %s\n" (plist-get (plist-get hover :contents) :value))))
  (goto-char (point-min))
  (search-forward "<Component>sport_rims")
  (backward-char 3)
  (let* ((capf (eglot-completion-at-point))
         (names (all-completions "" (nth 2 capf))))
    (princ (format "COMPLETION %s\n" (mapconcat #'identity names " "))))
  (let ((definitions (xref-backend-definitions 'eglot (xref-backend-identifier-at-point 'eglot))))
    (dolist (item definitions)
      (let ((location (xref-item-location item)))
        (princ (format "DEFINITION %s:%d\n" (file-name-nondirectory (xref-location-group location))
                       (xref-location-line location))))))
  (kill-emacs (if (flymake-diagnostics) 0 1)))
