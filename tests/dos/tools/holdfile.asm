; HOLDFILE TICKS NAME [R]: stays resident and, for TICKS clock ticks (some
; 18.2 a second) from its start, plays another program holding the file
; whose path ends in NAME (in capitals), as DOS with SHARE answers:
;   without R, every opening (3Dh, any access) and every removal (41h) of
;   it fails with a sharing violation (20h), as while a host or a scanner
;   has it open deny-all;
;   with R, the openings go through, and every read (3Fh) and write (40h)
;   through the handle of the latest opening fails with a lock violation
;   (21h), as while another program locks the bytes asked for;
;   with C, the reads and writes are refused as with R, but first put to
;   the program's critical-error handler (INT 24h) as DOS with SHARE does:
;   when it answers fail (AL 3) the call fails with 53h, "fail on INT 24h",
;   and the next extended error (59h) gives the lock violation. When the
;   vector is still the one from before the program, or the answer is
;   another, DOS would ask "Abort, Retry, Fail?" and wait for a key: the
;   words go to the screen and the call fails with 53h, nothing behind it.
; DOSBox has no SHARE: this stands in for it and for the other program.
; Once the ticks have gone by, every call goes on to DOS.
%include "resident.inc"
        cpu 386
        org 100h
        jmp install

old21:    dd 0
deadline: dd 0
ranges:   db 0                  ; 1: the reads and writes are refused
critical: db 0                  ; 1: and put to INT 24h first
extended: dw 0                  ; the cause the next 59h gives, or 0
old24:    dd 0                  ; INT 24h as it was before the program
vector24: dd 0                 ; INT 24h as the program set it
asked:    db 'Abort, Retry, Fail?', 0
handle:   dw 0FFFFh             ; the held file's latest handle
name_length: dw 0
wanted:   times 13 db 0

handler:
        cmp ah, 59h
        je extended_error
        cmp ah, 3Fh
        je transfer
        cmp ah, 40h
        je transfer
        cmp ah, 3Eh
        je closing
        cmp ah, 3Dh
        je by_name
        cmp ah, 41h
        jne chain
by_name:
        call in_time
        jae chain
        call names_held
        jne chain
        cmp byte [cs:ranges], 0
        je refuse_sharing
        cmp ah, 3Dh
        jne chain
        ; the opening goes on to DOS, its handle kept
        pushf
        call far [cs:old21]
        jc opened
        mov [cs:handle], ax
opened:
        sti                     ; the flags pushed here had interrupts off
        retf 2                  ; with DOS's flags
closing:
        cmp bx, [cs:handle]
        jne chain
        mov word [cs:handle], 0FFFFh
        jmp chain
transfer:
        call in_time
        jae chain
        cmp bx, [cs:handle]
        jne chain
        cmp byte [cs:critical], 0
        jne ask_critical
        mov ax, 21h
        jmp refuse
extended_error:
        cmp word [cs:extended], 0
        je chain
        mov ax, [cs:extended]
        mov word [cs:extended], 0
        mov bx, 0A02h           ; class: locked; action: retry after a while
        mov ch, 2               ; locus: a block device
        iret
; What DOS does for a lock violation on a read or write: the critical
; error put to the INT 24h handler, here for drive C:.
ask_critical:
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        push ds
        push es
        xor ax, ax
        mov ds, ax
        mov ax, [24h*4]
        mov dx, [24h*4+2]
        cmp ax, [cs:old24]
        jne call_critical
        cmp dx, [cs:old24+2]
        je prompt               ; DOS's own answer
call_critical:
        mov [cs:vector24], ax
        mov [cs:vector24+2], dx
        mov ax, 3E02h           ; fail, retry, ignore allowed; a read of data, C:
        mov di, 0Dh             ; the critical error's code: sharing
        pushf
        call far [cs:vector24]
        cmp al, 3
        jne prompt
        mov word [cs:extended], 21h
        jmp critical_done
prompt:
        mov si, asked
prompt_char:
        mov al, [cs:si]
        test al, al
        jz critical_done
        mov ah, 0Eh
        xor bx, bx
        int 10h
        inc si
        jmp prompt_char
critical_done:
        pop es
        pop ds
        pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        mov ax, 53h
        jmp refuse
refuse_sharing:
        mov ax, 20h
refuse:
        push bp
        mov bp, sp
        or byte [bp+6], 1       ; the carry of the caller's flags
        pop bp
        iret
chain:
        jmp far [cs:old21]

; CF set while the ticks have not gone by.
in_time:
        push eax
        push es
        mov ax, 40h
        mov es, ax
        mov eax, [es:6Ch]
        cmp eax, [cs:deadline]
        pop es
        pop eax
        ret

; ZF set when the path at DS:DX ends in the wanted name, in any case.
names_held:
        push ax
        push si
        push di
        mov si, dx
find_end:
        cmp byte [si], 0
        je at_end
        inc si
        jmp find_end
at_end:
        mov ax, si
        sub ax, dx
        cmp ax, [cs:name_length]
        jb differs
        sub si, [cs:name_length]
        mov di, wanted
compare:
        mov al, [cs:di]
        test al, al
        jz named                ; ZF set
        mov ah, [si]
        cmp ah, 'a'
        jb compared_case
        cmp ah, 'z'
        ja compared_case
        sub ah, 20h
compared_case:
        cmp ah, al
        jne differs
        inc si
        inc di
        jmp compare
differs:
        or ax, 1                ; ZF clear
named:
        pop di
        pop si
        pop ax
        ret
resident_end:

install:
        read_ticks
        ; the name, in capitals, up to a blank or the tail's CR
skip_name_blank:
        lodsb
        cmp al, ' '
        je skip_name_blank
        mov di, wanted
name_char:
        cmp al, ' '
        je named_all
        cmp al, 0Dh
        je named_all
        cmp di, wanted + 12
        jae named_all
        cmp al, 'a'
        jb stored_case
        cmp al, 'z'
        ja stored_case
        sub al, 20h
stored_case:
        mov [di], al
        inc di
        lodsb
        jmp name_char
named_all:
        mov cx, di
        sub cx, wanted
        mov [name_length], cx   ; AL still holds the name's end
        ; R after the name: the reads and writes are refused instead
find_mode:
        cmp al, 0Dh
        je moded
        cmp al, 'R'
        je mode_ranges
        cmp al, 'r'
        je mode_ranges
        cmp al, 'C'
        je mode_critical
        cmp al, 'c'
        je mode_critical
        lodsb
        jmp find_mode
mode_critical:
        mov byte [critical], 1
mode_ranges:
        mov byte [ranges], 1
moded:
        set_deadline
        mov ax, 3524h
        int 21h
        mov [old24], bx
        mov [old24+2], es
        stay_resident 21h, old21
