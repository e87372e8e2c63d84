; FLOOR FILE: the least a DOS scan of the user file can cost. Reads FILE in
; pieces of 32 KiB and, for every record after the first, writes the
; progress line that Tarvendo's DOS build writes for it ("Checking ", the
; name, 20 spaces, 1Eh, CR LF), gathered into pieces of 4 KiB as the DOS
; build gathers its redirected output. Assemble with -DRECORD_LENGTH=N for
; a user file of other than ten conferences. Exit status 1 when FILE cannot
; be opened or read.
%ifndef RECORD_LENGTH
%define RECORD_LENGTH 880
%endif
PIECE   equ 32768
GATHER  equ 4096
NAME_AT equ 4                   ; the name's length byte, 0-based in the record
WIPE    equ 20
LONGEST equ 9 + 255 + WIPE + 3  ; the longest line a record can give

        org 100h
        cld
        mov si, 81h
skip:   lodsb
        cmp al, ' '
        je skip
        dec si
        mov dx, si
find:   lodsb
        cmp al, 0Dh
        je found
        cmp al, ' '
        jne find
found:  mov byte [si-1], 0
        mov ax, 3D00h           ; open for reading
        int 21h
        jc fail
        mov [handle], ax
        mov word [carried], 0
        mov byte [first], 1
        mov word [gathered], 0

next:   mov ah, 3Fh
        mov bx, [handle]
        mov cx, PIECE
        mov dx, [carried]
        add dx, pieces
        int 21h
        jc fail
        test ax, ax
        jz done
        add ax, [carried]
        mov [held], ax          ; bytes now in pieces
        mov bp, pieces          ; the next record's start
record: mov ax, [held]
        add ax, pieces
        sub ax, bp
        cmp ax, RECORD_LENGTH
        jb carry
        cmp byte [first], 0
        je show
        mov byte [first], 0
        jmp passed
show:   call line
passed: add bp, RECORD_LENGTH
        jmp record
carry:  mov cx, ax              ; the part of a record left: to the front
        mov [carried], cx
        mov si, bp
        mov di, pieces
        rep movsb
        jmp next

done:   call flush
        mov ah, 3Eh
        mov bx, [handle]
        int 21h
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h

; The progress line of the record at BP, into the gathered output.
line:   mov ax, [gathered]
        cmp ax, GATHER - LONGEST
        jbe room
        call flush
room:   mov di, [gathered]
        add di, output
        mov si, checking
        mov cx, 9
        rep movsb
        lea si, [bp + NAME_AT]
        lodsb
        xor ch, ch
        mov cl, al
        rep movsb
        mov al, ' '
        mov cx, WIPE
        rep stosb
        mov ax, 0D1Eh
        stosw
        mov al, 0Ah
        stosb
        sub di, output
        mov [gathered], di
        ret

flush:  mov cx, [gathered]
        jcxz flushed
        mov ah, 40h
        mov bx, 1
        mov dx, output
        int 21h
        jc fail
        mov word [gathered], 0
flushed:
        ret

checking db 'Checking '
handle   dw 0
carried  dw 0
held     dw 0
gathered dw 0
first    db 0
        align 2
output  equ $
pieces  equ output + GATHER
